// BakFileProcedures: what the file objects' Backup and Restore run. The
// backup and restore procedures build on the file classes (they fill and read
// the objects through their public members), so the file classes cannot name
// them. The procedures hand out this table instead (procedures/file_procedures.h);
// the manager passes it to every object it makes, and an object made directly
// takes it in its constructor. An object without one answers Backup and
// Restore with "not supported", as the base class does.
#pragma once

namespace qnu {

class CBakFileV1;
class CBakFileV2;

struct BakFileProcedures {
    int (*m_backupV2)(CBakFileV2& file) noexcept = nullptr;
    int (*m_restoreV2)(CBakFileV2& file) noexcept = nullptr;
    int (*m_restoreV1)(CBakFileV1& file) noexcept = nullptr;
};

}  // namespace qnu
