#include "io/station/long_rows.hpp"

namespace arbolab {

void LongRows::add(int dayNumber, Element e, Exact value) {
    Day& d = days_[dayNumber];
    const auto k = static_cast<std::size_t>(e);
    if (d.raw.has[k] && d.raw.value[k] != value) d.conflict = true;
    d.raw.value[k] = value;
    d.raw.has[k] = true;
}

void LongRows::finishInto(RecordBuilder& b) const {
    for (const auto& [dayNumber, d] : days_) {
        if (d.conflict) b.addConflict(dayNumber);
        else b.add(dayNumber, d.raw);
    }
}

}  // namespace arbolab
