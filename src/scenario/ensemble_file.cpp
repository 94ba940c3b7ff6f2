#include "scenario/ensemble_file.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "io/csv_table.hpp"
#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/number_text.hpp"
#include "run/tunables.hpp"
#include "run/tuning_rules.hpp"
#include "scenario/morris.hpp"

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

std::vector<TunedValues> ensembleWithinRanges(const std::string& text, const std::string& path, int sets, std::uint64_t seed) {
    const std::string notReport = "The ensemble file \"" + path + "\" is not a calibration report (arbolab-cli calibrate --report)";
    const nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
    if (report.is_discarded() || !report.is_object() || !report.contains("parameters") || !report["parameters"].is_array())
        throw InputError(notReport);
    struct Drawn {
        std::string key;
        const TrackBarRule* rule = nullptr;
        int low = 0, high = 0;  // positions; equal: the best value
        double best = 0;
    };
    std::vector<Drawn> drawn;
    for (const nlohmann::json& p : report["parameters"]) {
        if (!p.is_object() || !p.contains("key") || !p["key"].is_string() || !p.contains("best") || !p["best"].is_number())
            throw InputError(notReport);
        Drawn d;
        d.key = p["key"].get<std::string>();
        if (!findTunable(d.key))
            throw InputError("The calibration report \"" + path + "\" names \"" + d.key + "\", which is not a parameter key (" + tunableKeys() + ")");
        d.best = tunedValueOf(d.key, p["best"].get<double>());
        const bool freed = p.value("freed", false) && p.contains("low") && p["low"].is_number() && p.contains("high") && p["high"].is_number();
        if (freed) {
            for (const TrackBarRule& r : TRACKBAR_RULES)
                if (r.key == d.key) d.rule = &r;
            d.low = std::clamp(d.rule->position(tunedValueOf(d.key, p["low"].get<double>())), d.rule->min, d.rule->max);
            d.high = std::clamp(d.rule->position(tunedValueOf(d.key, p["high"].get<double>())), d.rule->min, d.rule->max);
            if (d.high < d.low) std::swap(d.low, d.high);
        }
        drawn.push_back(std::move(d));
    }
    if (drawn.empty()) throw InputError("The calibration report \"" + path + "\" holds no parameter");
    UnitRandom random(seed);
    std::vector<TunedValues> out(static_cast<std::size_t>(std::max(sets, 0)));
    for (TunedValues& set : out)
        for (const Drawn& d : drawn) {
            if (!d.rule) {
                set.emplace_back(d.key, d.best);
                continue;
            }
            const int span = d.high - d.low + 1;
            const int position = d.low + std::min(span - 1, static_cast<int>(random.next() * span));
            set.emplace_back(d.key, d.rule->value(position));
        }
    return out;
}

std::vector<TunedValues> readEnsemble(const std::string& path, int sets, std::uint64_t seed) {
    if (path.size() < 5 || path.substr(path.size() - 5) != ".json") return readEnsembleFile(path);
    std::string text;
    if (!readFileIfPresent(path, text)) throw InputOutputError("Cannot read the ensemble file \"" + path + "\"");
    return ensembleWithinRanges(text, path, sets, seed);
}

std::vector<TunedValues> readEnsembleFile(const std::string& path) {
    std::string text;
    if (!readFileIfPresent(path, text)) throw InputOutputError("Cannot read the ensemble file \"" + path + "\"");
    return parseEnsemble(text, path);
}

}  // namespace arbolab
