// The toolkit's floor for the start-up benchmark: the smallest FOX program
// that shows a window (a main window with one label), as a toolkit
// program starts.
#include <fx.h>

int main(int argc, char** argv) {
  FX::FXApp app("FoxMinimal", "QvBench");
  app.init(argc, argv);
  auto* window = new FX::FXMainWindow(&app, "fox minimal", nullptr, nullptr, FX::DECOR_ALL, 0, 0, 600, 300);
  new FX::FXLabel(window, "Choose a disk or partition:");
  app.create();
  window->show(FX::PLACEMENT_SCREEN);
  return app.run();
}
