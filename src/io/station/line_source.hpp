#pragma once
// The lines a station form reads: from a file in pieces, from a text in
// memory, or from a file whose first lines were looked at already.
#include <optional>
#include <string_view>

namespace arbolab {

class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end, nullopt at the end; valid until the next call.
    virtual std::optional<std::string_view> next() = 0;
    // The 1-based number of the line last returned.
    virtual int number() const noexcept = 0;
};

// Any reader with next() and number() as a LineSource.
template <class Lines>
class LinesOf : public LineSource {
public:
    explicit LinesOf(Lines& lines) : lines_(lines) {}
    std::optional<std::string_view> next() override { return lines_.next(); }
    int number() const noexcept override { return lines_.number(); }

private:
    Lines& lines_;
};

}  // namespace arbolab
