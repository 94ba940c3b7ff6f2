#include "platform/carried_error.hpp"

#include <exception>

namespace arbolab {

CarriedError carryCurrentError() noexcept {
    using Kind = CarriedError::Kind;
    try {
        throw;
    } catch (const ResultFileError& e) {
        return {Kind::ResultFile, e.what(), e.caption()};
    } catch (const InputOutputError& e) {
        return {Kind::InputOutput, e.what(), e.caption()};
    } catch (const ConversionError& e) {
        return {Kind::Conversion, e.what(), e.caption()};
    } catch (const InputError& e) {
        return {Kind::Input, e.what(), e.caption()};
    } catch (const ArbolabError& e) {
        return {Kind::Other, e.what(), e.caption()};
    } catch (const std::exception& e) {
        return {Kind::Other, e.what(), "Error"};
    } catch (...) {
        return {Kind::Other, "An unknown error occurred", "Error"};
    }
}

void throwCarried(const CarriedError& error) {
    using Kind = CarriedError::Kind;
    switch (error.kind) {
        case Kind::None: return;
        case Kind::ResultFile: throw ResultFileError(error.text, error.caption);
        case Kind::InputOutput: throw InputOutputError(error.text, error.caption);
        case Kind::Conversion: throw ConversionError(error.text, error.caption);
        case Kind::Input: throw InputError(error.text, error.caption);
        case Kind::Other: throw ArbolabError(error.text, error.caption);
    }
}

}  // namespace arbolab
