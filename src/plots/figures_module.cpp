#include "plots/figures_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {

FigureRenderer loadFigureRenderer() {
    static const FigureRenderer loaded =
        fromModule<FigureRenderer>("libarbolab_figures.so", "arbolab_figure_renderer_entry", "figures");
    return loaded;
}

WriteFiguresFunction loadFigures() {
    static const WriteFiguresFunction loaded =
        fromModule<WriteFiguresFunction>("libarbolab_figures.so", "arbolab_figures_entry", "figures");
    return loaded;
}

}  // namespace arbolab
