#pragma once
// Module qd_command_module: the area mask the "cu" set message carries.
#include <QString>
#include <optional>

// Eight "0"/"1" characters, area 1 first, give two upper-case hex digits with area 1 as the
// lowest bit ("10100000" gives "05"). Any other text gives nothing: the caller keeps its mask.
std::optional<QString> BuildAreaMask(const QString &areas);
