#pragma once
// Results as named columns of standard types, the shape a data frame has in
// R and in pandas: a binding turns any table into one without knowing its
// columns, so a column added here reaches both packages unchanged.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace arbolab::api {

enum class ColumnKind { Real, Integer, Logical, Text, Date };

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Real;
    std::vector<double> reals;        // Real; NaN where there is no value
    std::vector<int> integers;        // Integer, Logical (0 or 1), Date (days since 1970-01-01)
    std::vector<std::string> texts;   // Text
    std::size_t size() const noexcept;
};

struct Table {
    std::vector<Column> columns;

    std::size_t rows() const noexcept { return columns.empty() ? 0 : columns.front().size(); }
    // The column of this name; nullptr when there is none.
    const Column* find(std::string_view name) const noexcept;

    Table& real(std::string name, std::vector<double> values);
    Table& integer(std::string name, std::vector<int> values);
    Table& logical(std::string name, const std::vector<bool>& values);
    Table& text(std::string name, std::vector<std::string> values);
    Table& date(std::string name, std::vector<int> days);
};

}  // namespace arbolab::api
