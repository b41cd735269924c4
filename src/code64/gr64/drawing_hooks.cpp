// The first checks of every drawing hook: its device, draw-nothing mode and a failed output channel.
#include "drawing.h"
#include "pdev.h"

namespace hlcs::gr {

Drawing BeginDrawing(SURFOBJ* so) {
  GraphicsPdev* dev = CheckedPdev(so);
  if (!dev) return Drawing::Damaged;
  if (dev->drawNothing) return Drawing::Nothing;
  if (ChannelFailed(dev)) return Drawing::Fail;
  return Drawing::Draw;
}

}  // namespace hlcs::gr
