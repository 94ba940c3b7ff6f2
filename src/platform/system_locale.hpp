#pragma once

namespace arbolab {

// The decimal separator of the user's locale (LC_NUMERIC from the
// environment), read without changing the process's C locale.
char systemDecimalSeparator() noexcept;

}  // namespace arbolab
