#pragma once
// Typed errors. Each carries the sentence the user sees and the caption of
// the box that shows it; the windows catch them at every event boundary.
#include <stdexcept>
#include <string>

namespace arbolab {

// The errors keep their type across the libraries loaded on demand (built
// with hidden symbols), so a program catches what a library threw.
#define ARBOLAB_ERROR_TYPE __attribute__((visibility("default")))

class ARBOLAB_ERROR_TYPE ArbolabError : public std::runtime_error {
public:
    explicit ArbolabError(const std::string& text, std::string caption = "Error")
        : std::runtime_error(text), caption_(std::move(caption)) {}
    const std::string& caption() const noexcept { return caption_; }

private:
    std::string caption_;
};

// A text that should hold a number but does not.
class ARBOLAB_ERROR_TYPE ConversionError : public ArbolabError {
public:
    using ArbolabError::ArbolabError;
};

// A file that cannot be opened, read, created or written.
class ARBOLAB_ERROR_TYPE InputOutputError : public ArbolabError {
public:
    using ArbolabError::ArbolabError;
};

// The yearly result table could not be written; the run itself is complete.
class ARBOLAB_ERROR_TYPE ResultFileError : public InputOutputError {
public:
    using InputOutputError::InputOutputError;
};

// The parameter file is missing or malformed.
class ARBOLAB_ERROR_TYPE ParameterFileError : public ArbolabError {
public:
    // The program's own text, then what was wrong on a line of its own
    // (the file missing, a folder, "line 12: …").
    explicit ParameterFileError(const std::string& fileName, const std::string& cause = {})
        : ArbolabError("Error reading! File of Parametres" + fileName + " check file please" +
                           (cause.empty() ? "" : "\n" + cause),
                       "Внимание") {}
};

// The result of f(); a ConversionError from it names the field the text
// came from ("Latitude: ..."), so the user knows which box to mend.
template <typename F>
auto convertingField(const char* field, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const ConversionError& e) {
        throw ConversionError(std::string(field) + ": " + e.what(), e.caption());
    }
}

// Inputs that cannot make a meaningful calculation (years, chronology, model values).
class ARBOLAB_ERROR_TYPE InputError : public ArbolabError {
public:
    using ArbolabError::ArbolabError;
};

// The simulated growth has a mean of 0, so no index series can be made of
// it: a parameter set without growth in any year. A calibration scores such
// a set below every other.
class ARBOLAB_ERROR_TYPE UndefinedIndexError : public InputError {
public:
    using InputError::InputError;
};

}  // namespace arbolab
