// gprobe's lines of the curve-fit plots; each prints its answer on a line:
//
//   annotation P     the object's annotation text (a fit's equation or
//                    parameters), or <none>
#include "fit_commands.h"

#include <cstdio>

#include "qkgsys.h"

std::string RunFitCommand(const std::vector<std::string>& w, const PlotObjectFinder& find, bool* handled) {
  *handled = true;
  if (w[0] == "annotation" && w.size() == 2) {
    auto* object = dynamic_cast<CQkGraphObject*>(find(w[1]));
    if (!object) return w[1] + " is not a graph object";
    std::string text;
    std::printf("%s\n", object->GetAnnotationText(&text) ? text.c_str() : "<none>");
    return "";
  }
  *handled = false;
  return "";
}
