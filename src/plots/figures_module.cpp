#include "plots/figures_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {
namespace {

CarryingWriteFigures loaded = nullptr;

std::vector<std::string> writeFiguresLoaded(RunState& state, const std::string& dir) {
    return callThrowingCarried(loaded, state, dir);
}

CarryingRenderFigure loadedRenderer = nullptr;

std::string renderLoaded(const Figure& figure, FigureFormat format) {
    return callThrowingCarried(loadedRenderer, figure, format);
}

}  // namespace

FigureRenderer loadFigureRenderer() {
    if (!loadedRenderer)
        loadedRenderer = fromModule<CarryingRenderFigure>("libarbolab_figures.so", "arbolab_figure_renderer_entry", "figures");
    return &renderLoaded;
}

WriteFiguresFunction loadFigures() {
    if (!loaded) loaded = fromModule<CarryingWriteFigures>("libarbolab_figures.so", "arbolab_figures_entry", "figures");
    return &writeFiguresLoaded;
}

}  // namespace arbolab
