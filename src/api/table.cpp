/*
 * Builds tables column by column: each adder puts the values in the one vector its kind uses and
 * returns the table for chaining. Column lengths are not compared, and rows() looks only at the
 * first column, so callers must add columns of equal length.
 */
#include "api/table.hpp"

namespace arbolab::api {

std::size_t Column::size() const noexcept {
    switch (kind) {
        case ColumnKind::Real: return reals.size();
        case ColumnKind::Text: return texts.size();
        // Integer, Logical and Date share the integer vector.
        default: return integers.size();
    }
}

// The first match wins if a name occurs twice. The pointer leads into the vector of columns, so
// adding a column may invalidate it.
const Column* Table::find(std::string_view name) const noexcept {
    for (const Column& c : columns)
        if (c.name == name) return &c;
    return nullptr;
}

Table& Table::real(std::string name, std::vector<double> values) {
    Column c{std::move(name), ColumnKind::Real, std::move(values), {}, {}};
    columns.push_back(std::move(c));
    return *this;
}

Table& Table::integer(std::string name, std::vector<int> values) {
    columns.push_back({std::move(name), ColumnKind::Integer, {}, std::move(values), {}});
    return *this;
}

Table& Table::logical(std::string name, const std::vector<bool>& values) {
    // Copying through iterators turns each packed bool into an int of 0 or 1.
    columns.push_back({std::move(name), ColumnKind::Logical, {}, std::vector<int>(values.begin(), values.end()), {}});
    return *this;
}

Table& Table::text(std::string name, std::vector<std::string> values) {
    columns.push_back({std::move(name), ColumnKind::Text, {}, {}, std::move(values)});
    return *this;
}

Table& Table::date(std::string name, std::vector<int> days) {
    columns.push_back({std::move(name), ColumnKind::Date, {}, std::move(days), {}});
    return *this;
}

}  // namespace arbolab::api
