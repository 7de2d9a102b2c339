// The export module, loaded when a chart is first exported.
#include "export/vector.h"
#include "platform/host/modules.h"

std::unique_ptr<ChartExporter> load_chart_exporter(std::string& why) {
    auto entry = reinterpret_cast<ChartExporterEntry>(module_entry(export_module_file, export_module_entry, why));
    if (!entry) return nullptr;
    return std::unique_ptr<ChartExporter>(entry());
}
