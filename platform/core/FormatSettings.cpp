// The Brazilian format settings, the library's defaults.
#include "platform/core/FormatSettings.h"

namespace core {

// The settings are built on the first call and kept for the life of the program, so the reference
// stays valid and can serve as a default argument. C++ guarantees that concurrent first calls
// build them once.
const FormatSettings& FormatSettings::brazil()
{
    static const FormatSettings settings = [] {
        // Separators and formats keep the defaults of the struct; only the names need filling.
        FormatSettings fs;
        const char* shortMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                     "jul", "ago", "set", "out", "nov", "dez"};
        const char* longMonths[] = {"janeiro", "fevereiro", "março",    "abril",   "maio",     "junho",
                                    "julho",   "agosto",    "setembro", "outubro", "novembro", "dezembro"};
        const char* shortDays[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
        const char* longDays[] = {"domingo",      "segunda-feira", "terça-feira", "quarta-feira",
                                  "quinta-feira", "sexta-feira",   "sábado"};
        // Index 0 is January, matching the month minus one used by FormatDateTime.
        for (int i = 0; i < 12; ++i) {
            fs.shortMonthNames[i] = QString::fromUtf8(shortMonths[i]);
            fs.longMonthNames[i] = QString::fromUtf8(longMonths[i]);
        }
        for (int i = 0; i < 7; ++i) {
            fs.shortDayNames[i] = QString::fromUtf8(shortDays[i]);
            fs.longDayNames[i] = QString::fromUtf8(longDays[i]);
        }
        return fs;
    }();
    return settings;
}

} // namespace core
