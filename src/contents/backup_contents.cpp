/*
 * Gathers the blocks of a backup from host documents, the host window and the entry points in a
 * plug-in table. The sources are handed over first, one number at a time; a type and a kind then
 * select the routine that fills the output. Sources are generally asked twice, once for the size
 * and once for the bytes, with the buffer allocated in between. Plug-ins are called in table
 * order, and one that answers "not supported" does not stop the walk. Functions return codes
 * rather than throw, and a shared failure record keeps the cause, the code and, where one plug-in
 * is to blame, its name.
 */
#include "contents/backup_contents.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "device/device_bytes.h"
#include "device/json_parser.h"
#include "platform/host_message.h"

namespace qnu {
namespace {

// Message 1524 targets of the host sources, by kind of type 5.
int HostTarget(int kind) {
    switch (kind) {
        case 1:
            return host::kTargetCertificates;
        case 2:
            return host::kTargetWebContents;
        case 3:
            return host::kTargetHostData;
        default:
            // A result of 0 stands for an unknown kind; GetContent tests for it before it calls
            // HostData.
            return 0;
    }
}

// Resizes `out` to `size` bytes; false when the size cannot be had.
bool Reserve(ByteString& out, std::uint64_t size) noexcept {
    // Where size_t has 32 bits, the cast would cut a total of 0x100000010 down to 16, and the
    // blocks would then be written past the buffer.
    if (size > std::numeric_limits<std::size_t>::max()) return false;
    return out.resize(static_cast<std::size_t>(size));
}

}  // namespace

void CBakFileV2Backup::SetSource(int number, std::intptr_t value) noexcept {
    // The number alone decides whether the value is read as a plain integer or as a pointer, and
    // to what, so the caller must pair them correctly. Unknown numbers are ignored.
    switch (number) {
        case kSourceProgressCallback:
        case kSourceUserValue:
        case kSourceProgressStart:
        case kSourceProgressEnd:
            // The source number is itself the index, so these four numbers must stay within the
            // bounds of m_progress.
            m_progress[number] = value;
            break;
        case kSourcePrinterSettings:
            m_printerSettings = reinterpret_cast<host::IHostDocument*>(value);
            break;
        case kSourceSupplementary:
            m_supplementary = reinterpret_cast<host::IHostDocument*>(value);
            break;
        case kSourcePluginTable:
            m_pluginTable = reinterpret_cast<host::PluginTable*>(value);
            break;
        case kSourceHostWindow:
            m_hostWindow = reinterpret_cast<host::WindowHandle>(value);
            break;
        default:
            break;
    }
}

// Records the failure and hands the code back, so a caller can return it in one statement. A
// negative entry means that no sibling is named. Any other entry is looked up without checks and
// must be one that ActiveEntryPoint has accepted.
int CBakFileV2Backup::Failed(ContentFailure::Cause cause, int code, std::int32_t entry) noexcept {
    m_failure.cause = cause;
    m_failure.answer = code;
    m_failure.sibling.clear();
    if (entry >= 0) {
        // The host's text, read no further than a name needs.
        const char16_t* name = m_pluginTable->m_entries[entry]->m_name.m_text;
        for (std::size_t i = 0; name && i < kMaxSiblingNameChars && name[i] != u'\0'; ++i) {
            try {
                // Control characters become question marks: a tab (9) is replaced, a letter is
                // kept.
                m_failure.sibling.push_back(name[i] < u' ' ? u'?' : name[i]);
            } catch (...) {
                // Out of memory, the name stays as far as it was copied. The exception must not
                // leave this noexcept function, which would end the process.
                break;
            }
        }
    }
    return code;
}

int CBakFileV2Backup::GetContent(int type, int kind, ByteString& out) noexcept {
    out.clear();
    // Cleared at the start so that an earlier failure is not taken for this call's. Codes returned
    // directly from the switch leave it cleared; only Failed fills it.
    m_failure = {};
    switch (type) {
        case kContentSettingsData:
            if (kind == 1) return m_supplementary ? DocumentData(1, out) : kErrDocumentMissing;
            if (kind == 2) {
                return m_printerSettings ? DocumentCommand(host::kMakeCurrentSettings, out)
                                         : kErrContentNotSupported;
            }
            return kErrContentNotSupported;
        case kContentFurtherSettings:
            if (kind == 1) return m_supplementary ? DocumentData(2, out) : kErrDocumentMissing;
            if (kind == 2) {
                return m_printerSettings ? DocumentCommand(host::kMakeFurtherSettings, out)
                                         : kErrDocumentMissing;
            }
            return kErrContentNotSupported;
        case kContentPrinterSettings:
            if (kind == 1) return SiblingBlocks(host::kSiblingSettingsSize, host::kSiblingCopySettings, out);
            if (kind == 2) return SiblingJsonSettings(out);
            return kErrUnknownSettingsKind;
        case kContentHostData:
            return HostTarget(kind) ? HostData(kind, out) : kErrUnknownHostKind;
        case kContentSiblingData:
            // The kind plays no part for this type.
            return SiblingBlocks(host::kSiblingFurtherSize, host::kSiblingCopyFurther, out);
        default:
            return kErrContentNotSupported;
    }
}

// Document sources: the size first, then the bytes. The host's results are
// not used; a size of 0 gives an empty block.
int CBakFileV2Backup::DocumentData(int which, ByteString& out) noexcept {
    // Starts at 0 so that a host which writes nothing yields an empty block. GetContent has
    // already checked that the document exists.
    std::uint32_t size = 0;
    (void)m_supplementary->GetSupplementaryData(which, 0, 0, nullptr, &size);
    if (!Reserve(out, size)) return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
    // A separate variable receives what the host writes back; the block keeps the length announced
    // by the first call.
    std::uint32_t filled = size;
    (void)m_supplementary->GetSupplementaryData(which, 0, 0, size ? out.data() : nullptr, &filled);
    return kContentDocumentOk;
}

// Takes the same two steps as DocumentData, with the code selecting the command and no input text.
int CBakFileV2Backup::DocumentCommand(int code, ByteString& out) noexcept {
    std::uint32_t size = 0;
    (void)m_printerSettings->MakeCommand(code, 0, nullptr, 0, nullptr, &size);
    if (!Reserve(out, size)) return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
    std::uint32_t filled = size;
    (void)m_printerSettings->MakeCommand(code, 0, nullptr, 0, size ? out.data() : nullptr, &filled);
    return kContentDocumentOk;
}

int CBakFileV2Backup::HostData(int kind, ByteString& out) noexcept {
    const int target = HostTarget(kind);
    std::uint32_t size = 0;
    // The message carries the address of a local that is read right after it, so the send must not
    // return before the receiver has answered.
    int r = static_cast<int>(platform::SendHostMessage(m_hostWindow, host::kMsgCallModule,
                                                       host::ModuleCall(target, host::kFuncAnnounceSize),
                                                       reinterpret_cast<std::intptr_t>(&size)));
    // Unlike the document sources, the host's answer counts here, and a refusal is passed on
    // unchanged as the return code.
    if (r != host::kAnswerOk) return Failed(ContentFailure::Cause::HostAnswer, r);
    if (!Reserve(out, size)) return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
    host::DataRecord record{out.data(), size};
    r = static_cast<int>(platform::SendHostMessage(m_hostWindow, host::kMsgCallModule,
                                                   host::ModuleCall(target, host::kFuncCopyData),
                                                   reinterpret_cast<std::intptr_t>(&record)));
    if (r != host::kAnswerOk) return Failed(ContentFailure::Cause::HostAnswer, r);
    return r;
}

std::int32_t CBakFileV2Backup::EntryCount() const noexcept {
    // With no usable table the count is 0, so the loops do not run and their callers answer "not
    // supported". This check is also what lets ActiveEntryPoint use the table without testing it.
    if (!m_pluginTable || !m_pluginTable->m_entries || m_pluginTable->m_count < 0) return 0;
    return m_pluginTable->m_count;
}

host::ModuleFunction CBakFileV2Backup::ActiveEntryPoint(std::int32_t index) const noexcept {
    const host::PluginEntry* entry = m_pluginTable->m_entries[index];
    if (!entry || !entry->m_enabled || !entry->m_callFunction) return nullptr;
    const bool named = entry->m_name.m_text && entry->m_name.m_text[0] != u'\0';
    // An entry counts as filled if it has a name or at least one nonzero handle; an unnamed entry
    // with only m_handle2 set is still called.
    if (!named && entry->m_handle1 == 0 && entry->m_handle2 == 0) return nullptr;
    return entry->m_callFunction;
}

// Each sibling's block lands right after the previous one. A sibling may lower
// the size it reports; one that reports more than it was given is held to what
// it was given, so a later block never lands beyond the reserved area.
int CBakFileV2Backup::SiblingBlocks(int sizeCode, int dataCode, ByteString& out) noexcept {
    out.clear();
    std::uint64_t total = 0;
    // Stays "not supported" until one sibling has delivered, which tells "nobody has such data"
    // apart from an empty block.
    int result = host::kAnswerNotSupported;
    const std::int32_t count = EntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const host::ModuleFunction call = ActiveEntryPoint(i);
        if (!call) continue;
        std::uint32_t size = 0;
        const int r = call(sizeCode, reinterpret_cast<std::intptr_t>(&size));
        if (r == host::kAnswerNotSupported) continue;
        // One failing sibling ends the whole gathering. Blocks gathered before it remain in the
        // output, so the caller must look at the code first.
        if (r != host::kAnswerOk) return Failed(ContentFailure::Cause::SiblingAnswer, r, i);
        // The sum is formed in 64 bits and cannot wrap.
        if (!Reserve(out, total + size)) return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
        // The address is taken after the resize, because growing may move the buffer.
        host::DataRecord record{out.data() + total, size};
        (void)call(dataCode, reinterpret_cast<std::intptr_t>(&record));
        // A sibling given 100 bytes that reports 60 advances the total by 60; one that reports 150
        // advances it by 100.
        total += record.m_size < size ? record.m_size : size;
        result = host::kAnswerOk;
    }
    return result;
}

int CBakFileV2Backup::SiblingJsonSettings(ByteString& out) noexcept {
    int result = host::kAnswerNotSupported;
    if (!m_printerSettings) return result;
    host::IDocumentAccessor* work = nullptr;
    if (m_printerSettings->GetAccessor(host::kAccessorWork, &work) != host::kDocOk || !work) return result;
    // The siblings' additions are read back from this shared accessor, so text left from an
    // earlier run would end up in the new block.
    work->Clear();
    out.clear();

    const std::int32_t count = EntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const host::ModuleFunction call = ActiveEntryPoint(i);
        if (!call) continue;
        const int r = call(host::kSiblingAddSettings, 0);
        if (r == host::kAnswerNotSupported) continue;
        result = r;
        if (r != host::kAnswerOk) return Failed(ContentFailure::Cause::SiblingAnswer, r, i);
    }
    // Failures have returned inside the loop, so this catches the case where no sibling took part.
    // Without it a command would be built from empty text.
    if (result != host::kAnswerOk) return result;

    std::uint32_t length = 0;
    (void)work->GetText(nullptr, 0, &length);
    // The restore refuses a block of this size: it is not gathered either.
    if (length > device::kMaxSettingsBlockBytes - device::kCommandHeaderLength)
        return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
    std::string text;
    try {
        text.assign(length, '\0');
    } catch (...) {
        return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
    }
    std::uint32_t got = length;
    (void)work->GetText(length ? text.data() : nullptr, length, &got);
    // The text can only shrink: 40 characters delivered out of 50 announced cut it to 40, while a
    // larger count is ignored.
    if (got < length) text.resize(got);

    std::uint32_t size = 0;
    const auto textLength = static_cast<std::uint32_t>(text.size());
    (void)m_printerSettings->MakeCommand(host::kMakeJsonCommand, 0, text.data(), textLength, nullptr, &size);
    if (!Reserve(out, size)) return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
    std::uint32_t filled = size;
    (void)m_printerSettings->MakeCommand(host::kMakeJsonCommand, 0, text.data(), textLength,
                                         size ? out.data() : nullptr, &filled);
    return host::kAnswerOk;
}

int CBakFileV2Backup::CollectCertificates(int mode, std::vector<ByteString>& list) noexcept {
    list.clear();
    m_failure = {};
    int result = host::kAnswerNotSupported;
    const std::int32_t count = EntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const host::ModuleFunction call = ActiveEntryPoint(i);
        if (!call) continue;
        int r = host::kAnswerOk;
        int emptyAnswers = 0;
        // One sibling may hold several certificates, so it is asked again until it answers
        // something other than OK.
        for (;;) {
            std::uint32_t size = 0;
            if (mode == 2) {
                // In mode 2 the sibling first moves to its next certificate, and the size is then
                // asked inside an exchange on the printer-settings document.
                r = call(host::kSiblingNextCertificate2, 0);
                if (r != host::kAnswerOk) break;
                if (!m_printerSettings || m_printerSettings->PrepareExchange() != 1)
                    return Failed(ContentFailure::Cause::ExchangeFailed, kErrExchangeFailed);
                r = call(host::kSiblingCertificateSize2, reinterpret_cast<std::intptr_t>(&size));
                // Closed before the answer is examined, so a sibling's refusal does not leave the
                // exchange open.
                m_printerSettings->FinishExchange();
            } else {
                r = call(host::kSiblingCertificateSize, reinterpret_cast<std::intptr_t>(&size));
            }
            if (r != host::kAnswerOk) break;
            if (size == 0) {
                // OK with size 0 means nothing was delivered this time, so the sibling is asked
                // again. The limit keeps one that never delivers from looping forever; it counts
                // consecutive answers, as a delivered certificate resets it.
                if (++emptyAnswers >= kMaxEmptyCertificateAnswers)
                    return Failed(ContentFailure::Cause::NeverDelivered, kErrCertificateNeverDelivered, i);
                continue;
            }
            emptyAnswers = 0;
            // The limit covers all siblings together and stops one that keeps answering OK from
            // filling memory.
            if (list.size() >= kMaxCertificates)
                return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
            ByteString certificate;
            if (!certificate.resize(size))
                return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
            host::DataRecord record{certificate.data(), size};
            (void)call(host::kSiblingCopyCertificate, reinterpret_cast<std::intptr_t>(&record));
            try {
                list.push_back(std::move(certificate));
            } catch (...) {
                return Failed(ContentFailure::Cause::TooLarge, kErrContentTooLarge);
            }
        }
        if (r != host::kAnswerNotSupported && r != host::kAnswerNoMoreData)
            return Failed(ContentFailure::Cause::SiblingAnswer, r, i);
        // Reached even if this sibling delivered nothing, since "not supported" also ends its loop
        // normally. An OK result can therefore come with an empty list.
        result = host::kAnswerOk;
    }
    return result;
}

int CBakFileV2Backup::PrepareCertificates() noexcept {
    int result = host::kAnswerNotSupported;
    const std::int32_t count = EntryCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const host::ModuleFunction call = ActiveEntryPoint(i);
        if (!call) continue;
        const int r = call(host::kSiblingCertificatesBegin, 0);
        if (r == host::kAnswerNotSupported) continue;
        result = r;
        // The first failure ends the walk with siblings before it already called. The failure
        // record is not touched, so the caller has only the code.
        if (r != host::kAnswerOk) return r;
    }
    return result;
}

}  // namespace qnu
