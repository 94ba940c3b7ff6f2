#pragma once
// Records in long form, one row per date and variable (GHCN-Daily's by-year
// files, tidy exports): the rows of a day may come anywhere in the file, so
// they are gathered by day and handed to the record once all are read.
#include <map>

#include "io/station/record_builder.hpp"

namespace arbolab {

class LongRows {
public:
    // The value of element `e` on day `dayNumber`. The same value again is
    // one value; another value makes the day missing, as a day given twice
    // with other values in a file of one line per day.
    void add(int dayNumber, Element e, Exact value);
    // Every day, in date order, into the record.
    void finishInto(RecordBuilder& b) const;

private:
    struct Day {
        RawDay raw;
        bool conflict = false;
    };
    std::map<int, Day> days_;
};

}  // namespace arbolab
