#include "core/settings/TimeZoneList.h"

namespace trevano {

const QStringList& TimeZoneList::names() {
    static const QStringList kNames{
        QStringLiteral("(GMT -12:00) Eniwetok, Kwajalein"),
        QStringLiteral("(GMT -11:00) Midway Island, Samoa"),
        QStringLiteral("(GMT -10:00) Hawaii"),
        QStringLiteral("(GMT -9:00) Alaska"),
        QStringLiteral("(GMT -8:00) Pacific Time (US & Canada), Tijuana, Baja California"),
        QStringLiteral("(GMT -7:00) Mountain Time (US & Canada), Chihuahua, La Paz"),
        QStringLiteral("(GMT -6:00) Central Time (US & Canada), Mexico City, Monterrey"),
        QStringLiteral("(GMT -5:00) Eastern Time (US & Canada), Bogota, Lima, Quito"),
        QStringLiteral("(GMT -4:00) Atlantic Time (Canada), Caracas, La Paz, Manaus, Santiago"),
        QStringLiteral("(GMT -3:00) Brazil, Buenos Aires, Georgetown"),
        QStringLiteral("(GMT -2:00) Mid-Atlantic"),
        QStringLiteral("(GMT -1:00) Azores, Cape Verde Islands"),
        QStringLiteral("(GMT) Western Europe Time, London, Lisbon, Casablanca"),
        QStringLiteral("(GMT +1:00) Brussels, Copenhagen, Madrid, Paris"),
        QStringLiteral("(GMT +2:00) Kaliningrad, South Africa"),
        QStringLiteral("(GMT +3:00) Baghdad, Riyadh, Moscow, St. Petersburg"),
        QStringLiteral("(GMT +4:00) Abu Dhabi, Muscat, Baku, Tbilisi"),
        QStringLiteral("(GMT +5:00) Ekaterinburg, Islamabad, Karachi, Tashkent"),
        QStringLiteral("(GMT +6:00) Almaty, Dhaka, Colombo"),
        QStringLiteral("(GMT +7:00) Bangkok, Hanoi, Jakarta"),
        QStringLiteral("(GMT +8:00) Beijing, Perth, Singapore, Hong Kong"),
        QStringLiteral("(GMT +9:00) Tokyo, Seoul, Osaka, Sapporo, Yakutsk"),
        QStringLiteral("(GMT +10:00) Eastern Australia, Guam, Vladivostok"),
        QStringLiteral("(GMT +11:00) Magadan, Solomon Islands, New Caledonia"),
        QStringLiteral("(GMT +12:00) Auckland, Wellington, Fiji, Kamchatka"),
    };
    return kNames;
}

QString TimeZoneList::nameAt(int index) {
    return index >= 0 && index < kCount ? names().at(index) : QString();
}

} // namespace trevano
