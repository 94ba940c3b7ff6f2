#pragma once
// Inside the facade: a Site of standard types made the request the
// commands' one-site run takes, the run's results made tables, and the
// core's typed errors made the facade's two.
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "api/arbolab.hpp"
#include "calibrate/pseudo_proxy.hpp"
#include "calibrate/site_settings.hpp"
#include "platform/errors.hpp"

namespace arbolab::api {

// The site's settings as the front door takes them (SiteSettings), with a
// calibration's where given: the errors name the packages' arguments.
SiteSettings settingsOf(const Site& site, const RunOutputs& outputs, const CalibrationOptions* calibration = nullptr);

// `more`'s settings on top of `s`'s, each through its field of the front
// door; InputError naming a setting the front door does not offer.
// With `only`, a setting of another group is refused too (it would do nothing).
void applySettings(SiteSettings& s, const SettingTexts& more, std::initializer_list<SettingGroup> only = {});

// The request of a site through the front door, its in-memory inputs
// converted; InputError for settings out of their range.
SiteRunRequest requestOf(const Site& site, const RunOutputs& outputs, const CalibrationOptions* calibration = nullptr);

// What reading the site found, as a run's and a study's results carry it;
// the years of the period are the caller's.
SiteReport siteReportOf(const PreparedSite& site);

// The results of a finished run: its state and what runSite kept.
RunResult runResultOf(const SiteRun& done, const RunState& state);

// Refuses, before any work, a set to save without a parameter file to take
// its comments from.
void checkSaveable(const Site& site, const RunOutputs& outputs);

// Saves the run's set where `outputs` asks, and names the file in `written`.
void saveIfAsked(const Site& site, const RunOutputs& outputs, const RunState& state, std::vector<std::string>& written);

// The calibration a program linked in (useLinkedCalibration), else none.
extern CalibrateFunction linkedCalibration;
// The pseudo-proxy study of the same library, likewise.
extern PseudoProxyFunction linkedPseudoProxy;

// A sentence of the core with the command line's options in it named as the
// packages' arguments: "say --climate-units standard" becomes
// `say climate_units = "standard"`, "--first-year 1951" `first_year = 1951`,
// "(--free)" "(free)". Options that are no argument stay as they are.
std::string argumentsNamed(const std::string& sentence);

// True when the file exists and can be read.
bool readableFile(const std::string& path) noexcept;

// f() with every error of the core leaving as InputError or FileError, the
// text unchanged. A parameter file that cannot be read is a FileError when
// it does not exist.
template <class F>
auto translatingErrors(const Site& site, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const ParameterFileError& e) {
        const std::string* path = std::get_if<std::string>(&site.parameters);
        if (path && !readableFile(*path)) throw FileError(argumentsNamed(e.what()));
        throw InputError(argumentsNamed(e.what()));
    } catch (const InputOutputError& e) {
        throw FileError(argumentsNamed(e.what()));
    } catch (const ArbolabError& e) {
        throw InputError(argumentsNamed(e.what()));
    }
}

// The same for calls that take no site.
template <class F>
auto translatingErrors(F&& f) -> decltype(f()) {
    return translatingErrors(Site{}, std::forward<F>(f));
}

}  // namespace arbolab::api
