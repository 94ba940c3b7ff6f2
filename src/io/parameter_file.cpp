#include "io/parameter_file.hpp"

#include <array>
#include <cmath>
#include <filesystem>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "platform/text_cursor.hpp"
#include "platform/run_state.hpp"

namespace arbolab {
namespace {

constexpr std::array<std::string_view, 31> P_COMMENTS{
    "T1   - Minimum temperature for tree growth",
    "T2   - Lower end of range of optimal temperatures ",
    "T3   - Upper end of range of optimal temperatures",
    "T4   - Maximum temperature for tree growth",
    "W4   - Maximum soil moisture for tree growth",
    "     - Coefficient of temperature modulation T+b6",
    "Tm   - Sum of temperature for start soil melting",
    "sm1  - First coefficient of soil melting",
    "sm2  - Second coefficient of soil melting",
    "Wo   - Initial soil moisture",
    "Pmax - Maximum daily precipitation for saturated s",
    "Wmin - Minimum soil moisture (wilting point)",
    "lr   - Root depth",
    "C2   - First coefficient for calculation of transp",
    "C3   - Second coefficient for calculation of trans",
    "C1   - Fraction of precip. penetrating soil (not c",
    "W1   - Minimum soil moisture for tree growth, rela",
    "W2   - Lower end of range of optimal soil moisture",
    "W3   - Upper end of range of optimal soil moisture",
    "W4   - Growth is stoped at this soil moisture",
    "Cd   - Coefficient for water drainage from soil (r",
    "Tg   - Sum of temperature to start growth",
    "Sno  - Initial snowpack",
    "     - Rate of snow melting",
    "     - Minimum temperature snow melting",
    "     - Temperature correction on elevation",
    "     - This parameter is changed by program",
    "     - Coefficient of precipitation modification",
    "     - This parameter is changed by program",
    "     - Delta for parameter",
    "\t     - Coefficient of solar modification",
};

constexpr std::string_view K_CHANGED = "\t - This parameter is changed by program";
constexpr std::array<std::string_view, 20> K_COMMENTS{
    " \t - Soil melting  (1), no (0)",
    K_CHANGED,
    "\t - Estimation with pause for each 5 years if 1, w",
    "\t - Snow melting (1), no (0)",
    K_CHANGED,
    K_CHANGED,
    K_CHANGED,
    "\t - Maximum duration (days) of latewood formation",
    "\t - Period of sum temp. to start growth",
    "\t - Period of sum temp. to start soil melting",
    K_CHANGED,
    K_CHANGED,
    "\t - Options CSCALC 0-4, no calculation (5)",
    K_CHANGED,
    "\t - Period of cell enlargement after last division",
    K_CHANGED,
    K_CHANGED,
    "\t - Number of parameter which is changed",
    "\t - Nnumber of itterations",
    "\t - Skale win 5",
};

// "line 5: "six" is not a valid number (P1)": the cursor's message, which
// reads "P1, line 5: …", with the line first.
std::string notANumber(const ConversionError& e, const std::string& name, const char* kind = "") {
    const std::string m = e.what();
    const std::size_t line = m.find("line "), colon = m.find(": ", line == std::string::npos ? 0 : line);
    if (line == std::string::npos || colon == std::string::npos) return m;
    return m.substr(line, colon - line) + ": " + m.substr(colon + 2) + " (" + name + kind + ")";
}

// Pulls the values of a parameter file in reading order. Every value is a
// token followed by the rest of its line.
class ValueReader {
public:
    ValueReader(std::string_view content, const std::string& fileName)
        : cursor_(content), fileName_(fileName) {}

    void skipLine() { cursor_.skipLine(); }
    std::string_view line() { return cursor_.readLine(); }

    // A missing real is an error; rest of line returned (for comments).
    // `name` ("P12", "KC3") says in the error which value it was.
    double real(const std::string& name, std::string_view* rest = nullptr) {
        std::optional<double> v;
        try {
            v = cursor_.nextReal(name);
        } catch (const ConversionError& e) {
            throw ParameterFileError(fileName_, notANumber(e, name));
        }
        if (!v)
            throw ParameterFileError(fileName_, "line " + std::to_string(cursor_.line()) +
                                                    ": the file ends before the value of " + name +
                                                    " (a parameter file holds P1–P31, K1–K20, KC1–KC10, "
                                                    "PC1–PC20, PS1–PS10 and KS1–KS10)");
        takeRest(rest);
        return *v;
    }

    // A missing integer reads as 0.
    int integer(const std::string& name, std::string_view* rest = nullptr) {
        std::optional<std::int32_t> v;
        try {
            v = cursor_.nextInt(name);
        } catch (const ConversionError& e) {
            throw ParameterFileError(fileName_, notANumber(e, name, ", a whole number"));
        }
        takeRest(rest);
        return v.value_or(0);
    }

private:
    void takeRest(std::string_view* rest) {
        std::string_view r = cursor_.readLine();
        if (rest) *rest = r;
    }
    TextCursor cursor_;
    const std::string& fileName_;
};

std::string keep(std::string_view rest, std::size_t limit) {
    return std::string(rest.substr(0, limit));
}

// Walks the layout once for both uses: the values, and the texts after them
// that SAVE RESULT keeps (cut at 50 or 62 characters).
void readLayout(std::string_view content, const std::string& fileName, ParameterSet& s,
                ParameterComments* kept) {
    ValueReader r(content, fileName);
    std::string_view rest;
    // Keeps the rest of the value line just read as entry i of a comment list.
    auto keepAs = [&](auto ParameterComments::*list, int i, std::size_t limit) {
        if (kept) ((*kept).*list)[static_cast<std::size_t>(i - 1)] = keep(rest, limit);
    };
    r.skipLine();
    r.skipLine();
    s.FILT = std::string(r.line());
    r.skipLine();
    const auto name = [](const char* vector, int i) { return vector + std::to_string(i); };
    for (int i = 1; i <= 31; ++i) s.P[i] = r.real(name("P", i), &rest);
    r.skipLine();
    for (int i = 1; i <= 20; ++i) s.K[i] = r.integer(name("K", i), &rest);
    r.skipLine();
    for (int i = 1; i <= 10; ++i) {
        s.KC[i] = r.real(name("KC", i), &rest);
        keepAs(&ParameterComments::KC, i, 62);
    }
    r.skipLine();
    for (int i = 1; i <= 20; ++i) {
        s.PC[i] = r.real(name("PC", i), &rest);
        keepAs(&ParameterComments::PC, i, 50);
    }
    r.skipLine();
    for (int i = 1; i <= 10; ++i) {
        s.PS[i] = r.real(name("PS", i), &rest);
        keepAs(&ParameterComments::PS, i, 62);
    }
    r.skipLine();
    for (int i = 1; i <= 10; ++i) {
        s.KS[i] = r.integer(name("KS", i), &rest);
        keepAs(&ParameterComments::KS, i, 62);
    }
}

void endLine(std::string& out) { out += "\r\n"; }

// A blank between a KC or PC value and its comment, unless the comment kept
// from the file already starts with the blank that followed the number
// there: a saved file saved again is the same bytes, not one blank wider.
void appendComment(std::string& out, const std::string& kept) {
    if (kept.empty() || (kept.front() != ' ' && kept.front() != '\t')) out += ' ';
    out += kept;
}

}  // namespace


ParameterSet parseParameterFile(std::string_view content, const std::string& fileName) {
    ParameterSet s;
    readLayout(content, fileName, s, nullptr);
    return s;
}

ParameterSet readParameterFile(const std::string& fileName) {
    std::string content;
    try {
        content = readTextFile(fileName, PARAMETER_TEXT);
    } catch (const InputOutputError& e) {
        std::error_code ec;
        const std::filesystem::path path(fileName);
        if (fileName.empty()) throw ParameterFileError(fileName, "no parameter file was named");
        if (!std::filesystem::exists(path, ec)) throw ParameterFileError(fileName, "the file does not exist");
        if (std::filesystem::is_directory(path, ec)) throw ParameterFileError(fileName, "it is a folder, not a file");
        throw ParameterFileError(fileName, e.what());
    }
    if (content.find_first_not_of(" \t\r\n") == std::string::npos)
        throw ParameterFileError(fileName, "the file is empty");
    return parseParameterFile(content, fileName);
}

std::string formatParameterFile(const ARRAY30& P, const INTEGER20& K, const REAL10& KC,
                                const REAL20& PC, const REAL10& PS, const REAL10& KS,
                                const std::string& FILT, const ParameterComments& kept) {
    std::string out;
    out.reserve(8192);
    out += "File of parameters";
    endLine(out);
    endLine(out);
    out += FILT;
    endLine(out);
    out += "PARAMETERS   FORMAT";
    endLine(out);
    for (int i = 1; i <= 31; ++i) {
        appendFixed(out, P[i], 8, 4);
        appendInt(out, i, 4);
        out += ' ';
        out += P_COMMENTS[static_cast<std::size_t>(i - 1)];
        endLine(out);
    }
    out += "INTEGER ARRAY K(20)";
    endLine(out);
    for (int i = 1; i <= 20; ++i) {
        appendInt(out, K[i], 6);
        appendInt(out, i, 4);
        out += ' ';
        out += K_COMMENTS[static_cast<std::size_t>(i - 1)];
        endLine(out);
    }
    endLine(out);
    for (int i = 1; i <= 10; ++i) {
        appendFixed(out, KC[i], 2, 2);
        appendComment(out, kept.KC[static_cast<std::size_t>(i - 1)]);
        endLine(out);
    }
    endLine(out);
    for (int i = 1; i <= 20; ++i) {
        appendFixed(out, PC[i], 2, 2);
        appendComment(out, kept.PC[static_cast<std::size_t>(i - 1)]);
        endLine(out);
    }
    out += "Real array ps(10)";
    endLine(out);
    for (int i = 1; i <= 10; ++i) {
        appendFixed(out, PS[i], 2, 2);
        out += kept.PS[static_cast<std::size_t>(i - 1)];
        endLine(out);
    }
    out += "integer arrey ks(10)";
    endLine(out);
    for (int i = 1; i <= 10; ++i) {
        // Whole numbers, ties to even; the copies came from integers anyway.
        appendFixed(out, std::nearbyint(KS[i]), 2, 0);
        out += kept.KS[static_cast<std::size_t>(i - 1)];
        endLine(out);
    }
    return out;
}

std::string composeSavedParameters(const RunState& st, std::string_view sourceContent,
                                   const std::string& sourceName) {
    ParameterComments kept;
    try {
        ParameterSet unusedValues;
        readLayout(sourceContent, sourceName, unusedValues, &kept);
    } catch (const ParameterFileError&) {
        throw InputOutputError("Nothing was saved: the parameter file \"" + sourceName +
                               "\" whose comments are copied could not be read");
    }
    return formatParameterFile(st.P_RES, st.K_RES, st.KC_RES, st.PC_RES, st.PS_RES, st.KS_RES,
                               st.FILT, kept);
}

void saveParameterFile(const RunState& state, const std::string& sourceName,
                       const std::string& targetName) {
    std::string source;
    try {
        source = readWholeFile(sourceName);
    } catch (const InputOutputError& e) {
        throw InputOutputError(std::string("Nothing was saved: ") + e.what());
    }
    std::string text = composeSavedParameters(state, source, sourceName);
    try {
        writeFileAtomically(targetName, text);
    } catch (const InputOutputError& e) {
        throw InputOutputError(std::string("Nothing was saved: ") + e.what());
    }
}

}  // namespace arbolab
