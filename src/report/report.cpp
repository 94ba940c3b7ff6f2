#include "report/report.hpp"

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/run_state.hpp"
#include "report/report_figures.hpp"
#include "report/report_page.hpp"

namespace arbolab {

std::vector<std::string> writeReport(const std::string& dir, const ReportInputs& in, FigureRenderer render) {
    const RunResults results = readRunResults(in.tableText, in.protocolText);
    if (!createDirectories(dir)) throw InputOutputError("Cannot create folder \"" + dir + "\"");
    const std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    std::vector<std::string> paths;
    std::vector<std::pair<std::string, std::string>> svgs;
    for (const Figure& f : reportFigures(in, results)) {
        std::string svg = render(f, FigureFormat::Svg);
        writeFileAtomically(base + f.name + ".svg", svg);
        writeFileAtomically(base + f.name + ".pdf", render(f, FigureFormat::Pdf));
        paths.push_back(base + f.name + ".svg");
        paths.push_back(base + f.name + ".pdf");
        svgs.emplace_back(f.name, std::move(svg));
    }
    writeFileAtomically(base + "report.html", reportHtml(in, svgs));
    paths.push_back(base + "report.html");
    return paths;
}

}  // namespace arbolab
