#pragma once
// Texts cross between the core (UTF-8 std::string) and Qt (QString) here.
#include <QString>
#include <string>
#include <string_view>

namespace arbolab {

inline QString toQ(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
inline std::string fromQ(const QString& s) { return s.toUtf8().toStdString(); }

}  // namespace arbolab
