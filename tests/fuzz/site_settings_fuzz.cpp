// A whole site's settings through the front door: NAME=VALUE lines (the
// names of settingFields()) in, a request or a SettingError out, nothing
// else. What it lets through keeps within the bounds it promises.
#include <cstdlib>
#include <string>

#include "calibrate/site_settings.hpp"
#include "fuzz_input.hpp"
#include "run/parameter_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace arbolab;
    std::string_view text = fuzz::asText(data, size);
    SiteSettings settings;
    settings.decimalSeparator = size > 0 && data[0] % 2 ? ',' : '.';
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (const SettingField* f = findSettingField(std::string(line.substr(0, eq))))
            settings.*f->text = std::string(line.substr(eq + 1));
    }
    try {
        const SiteRunRequest r = requestOf(overlaid(SiteSettings{}, settings));
        const CalibrationSettings& s = r.settings;
        if (r.options.firstYear && !yearOfRecord(*r.options.firstYear)) std::abort();
        if (s.calibration && (!yearOfRecord(s.calibration->first) || s.calibration->first > s.calibration->last)) std::abort();
        if (s.threads < 0 || s.threads > 1024 || s.budget < 1 || s.folds < 0 || r.options.chronology.minDepth < 1) std::abort();
        for (const auto& [key, value] : s.tuned) {
            const ParameterDescription& d = describeParameter(key);
            if (!(value >= d.low && value <= d.high)) std::abort();
        }
    } catch (const SettingError& e) {
        (void)e.sentence("--" + e.field());  // the message as a front end words it
    } catch (const ArbolabError&) {
        // A file a setting names (pith offsets) that cannot be read: a typed error too.
    }
    return 0;
}
