#include "report/report.hpp"

#include <filesystem>

#include "platform/errors.hpp"
#include "platform/file_io.hpp"
#include "platform/output_lock.hpp"
#include "platform/run_state.hpp"
#include "report/report_figures.hpp"
#include "report/report_page.hpp"
#include "report/seasons.hpp"

namespace arbolab {

std::vector<std::string> writeReport(const std::string& dir, const ReportInputs& in, FigureRenderer render) {
    const RunResults results = readRunResults(in.tableText, in.protocolText);
    const OutputLock lock(dir);  // one report at a time in a folder
    // The page with every file it shows, or nothing: staged, then put in place.
    StagedFolder staged(dir.empty() ? std::string(".") : dir);
    const std::string finalBase = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    const std::string base = staged.path() + "/";
    std::vector<std::string> paths;
    // The result files the figures are drawn from, beside the page under
    // their own names: a later run that writes over the run's files leaves
    // the report with its own data.
    const PageTables tables{std::filesystem::path(in.tablePath).filename().string(),
                            std::filesystem::path(in.protocolPath).filename().string()};
    for (const auto& [name, text] : {std::pair{&tables.table, &in.tableText}, {&tables.protocol, &in.protocolText}}) {
        writeFileAtomically(base + *name, *text);
        paths.push_back(finalBase + *name);
    }
    std::vector<PageFigure> figures;
    std::vector<Figure> all = reportFigures(in, results);
    all.insert(all.end(), in.moreFigures.begin(), in.moreFigures.end());
    for (const Figure& f : all) {
        std::string svg = render(f, FigureFormat::Svg);
        writeFileAtomically(base + f.name + ".svg", svg);
        writeFileAtomically(base + f.name + ".pdf", render(f, FigureFormat::Pdf));
        paths.push_back(finalBase + f.name + ".svg");
        paths.push_back(finalBase + f.name + ".pdf");
        figures.push_back({f.name, f.title, f.caption, std::move(svg)});
    }
    // The numbers of the seasons figure, for a table or another plot.
    requireBreakpoints(in);
    writeFileAtomically(base + SEASONS_CSV, seasonsCsv(seasonDays(results, in.w2, in.w3)));
    paths.push_back(finalBase + SEASONS_CSV);
    writeFileAtomically(base + "report.html", reportHtml(in, results, figures, tables));
    paths.push_back(finalBase + "report.html");
    staged.commit();
    return paths;
}

}  // namespace arbolab
