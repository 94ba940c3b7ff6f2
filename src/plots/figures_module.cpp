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

}  // namespace

WriteFiguresFunction loadFigures() {
    using Entry = CarryingWriteFigures (*)();
    if (!loaded) loaded = reinterpret_cast<Entry>(moduleEntry("libarbolab_figures.so", "arbolab_figures_entry", "figures"))();
    return &writeFiguresLoaded;
}

}  // namespace arbolab
