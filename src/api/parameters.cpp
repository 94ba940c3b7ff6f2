// A parameter file's values by name.
#include "api/parameter_names.hpp"
#include "api/site_request.hpp"

namespace arbolab::api {

NamedValues readParameters(const std::string& file) {
    Site site;
    site.parameters = file;
    return translatingErrors(site, [&] { return namedValuesOf(readParameterFile(file)); });
}

}  // namespace arbolab::api
