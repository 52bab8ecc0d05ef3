#pragma once

#include <ostream>

#include <QString>

// Readable QString output in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
