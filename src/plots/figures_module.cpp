#include "plots/figures_module.hpp"

#include "platform/module_loader.hpp"

namespace arbolab {

WriteFiguresFunction loadFigures() {
    using Entry = WriteFiguresFunction (*)();
    return reinterpret_cast<Entry>(moduleEntry("libarbolab_figures.so", "arbolab_figures_entry", "figures"))();
}

}  // namespace arbolab
