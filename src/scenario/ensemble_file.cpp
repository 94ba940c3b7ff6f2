#include "scenario/ensemble_file.hpp"

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"

namespace arbolab {

std::vector<TunedValues> parseEnsemble(const std::string& text, const std::string& path) {
    LineReader lines(text);
    std::vector<std::string> keys;
    std::vector<TunedValues> sets;
    while (const std::optional<std::string_view> line = lines.next()) {
        if (trimmed(*line).empty() || trimmed(*line).front() == '#') continue;
        const std::string where = "The ensemble file \"" + path + "\", line " + std::to_string(lines.number());
        std::vector<std::string> fields = splitCsvLine(*line, where);
        for (std::string& f : fields) f = std::string(trimmed(f));
        if (keys.empty()) {
            for (const std::string& k : fields) {
                if (!findTunable(k))
                    throw InputError("The ensemble file \"" + path + "\" names the column \"" + k +
                                     "\", which is not a parameter key (" + tunableKeys() + ")");
                for (const std::string& before : keys)
                    if (before == k) throw InputError("The ensemble file \"" + path + "\" names the parameter " + k + " twice");
                keys.push_back(k);
            }
            continue;
        }
        if (fields.size() != keys.size())
            throw InputError(where + ", has " + std::to_string(fields.size()) + " values for the " +
                             std::to_string(keys.size()) + " parameters of its header");
        TunedValues set;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (fields[i].empty()) continue;
            const std::optional<double> v = parseRealToken(fields[i]);
            if (!v) throw InputError(where + ", gives " + keys[i] + " the value \"" + fields[i] + "\", which is not a number");
            set.emplace_back(keys[i], tunedValueOf(keys[i], *v));
        }
        sets.push_back(std::move(set));
    }
    if (sets.empty())
        throw InputError("The ensemble file \"" + path + "\" holds no parameter set: a header of parameter keys, then one line per set");
    return sets;
}

std::vector<TunedValues> readEnsembleFile(const std::string& path) {
    std::string text;
    if (!readFileIfPresent(path, text)) throw InputOutputError("Cannot read the ensemble file \"" + path + "\"");
    return parseEnsemble(text, path);
}

}  // namespace arbolab
