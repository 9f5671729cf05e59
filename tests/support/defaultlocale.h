#pragma once

#include <QLocale>

namespace testsupport {

// The locale numbers are shown in, for the test's length (tests also run under lv_LV, where the
// decimal separator is ",").
class DefaultLocale
{
public:
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(m_before); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;

private:
    QLocale m_before;
};

} // namespace testsupport
