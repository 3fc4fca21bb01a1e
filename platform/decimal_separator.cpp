#include "platform/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

char readDecimalSeparator() {
    // A locale object of our own leaves the process-wide locale, and with it every other
    // number conversion in the program, untouched.
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    const char separator = (radix && radix[0] != '\0') ? radix[0] : '.';
    freelocale(locale);
    return separator;
}
