// The image sheets of the shared table, painted and stored as PNG.
#include "tools/mvsample/Modules.h"
#include "tools/mvsample/PngWriter.h"
#include "tools/mvsample/SheetCheck.h"
#include "tools/mvsample/SheetPainter.h"

namespace mvsample {

// Checks each sheet while planning, so a bad table is reported before any picture is made;
// painting and encoding wait until `make` runs.
bool PlanSheetImages(const Context& context, std::vector<MemberPlan>* plans, std::string* error)
{
    for (const SheetRects::Sheet& sheet : SheetRects::kSheets) {
        if (!CheckSheet(sheet, error))
            return false;
        MemberPlan p;
        p.path = sheet.path;
        p.type = "png";
        p.width = sheet.width;
        p.height = sheet.height;
        const uint64_t seed = context.seed;
        // Points at the table's own element, which has static lifetime, so the plan can be made
        // long after this loop has ended.
        const SheetRects::Sheet* s = &sheet;
        p.make = [seed, s](Bytes* out, std::string* err) { return EncodePng(PaintSheet(*s, seed), out, err); };
        plans->push_back(std::move(p));
    }
    return true;
}

}  // namespace mvsample
