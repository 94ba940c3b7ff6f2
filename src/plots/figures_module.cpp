#include "plots/figures_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {
namespace {

CarryingWriteFigures loaded = nullptr;

std::vector<std::string> writeFiguresLoaded(RunState& state, const std::string& dir) {
    CarriedError error;
    std::vector<std::string> paths = loaded(state, dir, error);
    throwCarried(error);
    return paths;
}

CarryingRenderFigure loadedRenderer = nullptr;

std::string renderLoaded(const Figure& figure, FigureFormat format) {
    CarriedError error;
    std::string bytes = loadedRenderer(figure, format, error);
    throwCarried(error);
    return bytes;
}

}  // namespace

FigureRenderer loadFigureRenderer() {
    using Entry = CarryingRenderFigure (*)();
    if (!loadedRenderer)
        loadedRenderer = reinterpret_cast<Entry>(moduleEntry("libarbolab_figures.so", "arbolab_figure_renderer_entry", "figures"))();
    return &renderLoaded;
}

WriteFiguresFunction loadFigures() {
    using Entry = CarryingWriteFigures (*)();
    if (!loaded) loaded = reinterpret_cast<Entry>(moduleEntry("libarbolab_figures.so", "arbolab_figures_entry", "figures"))();
    return &writeFiguresLoaded;
}

}  // namespace arbolab
