/*
 * Tells whether a table entry's control exists under a parent window; the derived checks supply
 * only a class name and leave the id lookup to IsControlOfClass.
 */
#include "lang/lang_info.h"

namespace qnu::lang {

bool CLangInfoBase::IsTarget(const ILangWindow*) const {
    return false;
}

bool CLangInfoBase::IsControlOfClass(const ILangWindow* parent, std::u16string_view className) const {
    // The null test must come before HasChild, which is called through the pointer.
    if (m_id == -1 || className.empty() || parent == nullptr || !parent->HasChild(m_id)) return false;
    std::u16string actual;
    if (!parent->ChildClassName(m_id, actual)) return false;
    return actual == className;
}

bool CComboBoxResInfo::IsTarget(const ILangWindow* parent) const {
    return parent != nullptr && IsControlOfClass(parent, u"ComboBox");
}

bool CListCtrlResInfo::IsTarget(const ILangWindow* parent) const {
    return parent != nullptr && IsControlOfClass(parent, u"SysListView32");
}

}  // namespace qnu::lang
