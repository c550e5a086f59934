/*
 * Turns eight area flags into the set message's two-digit hex mask; for example, "11111111" gives
 * 255, which is "FF".
 */
#include "keyward/protocol/qd_command_module.h"

std::optional<QString> BuildAreaMask(const QString &areas)
{
    if (areas.size() != 8)
        return std::nullopt;
    unsigned value = 0;
    for (int k = 0; k < 8; ++k) {
        const QChar c = areas.at(k);
        if (c == QLatin1Char('1'))
            value |= 1u << k;
        else if (c != QLatin1Char('0'))
            return std::nullopt;
    }
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}
