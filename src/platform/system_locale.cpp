#include "platform/system_locale.hpp"

#include <langinfo.h>
#include <locale.h>

namespace arbolab {

char systemDecimalSeparator() noexcept {
    locale_t l = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (!l) return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, l);
    char sep = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
    freelocale(l);
    return sep;
}

}  // namespace arbolab
