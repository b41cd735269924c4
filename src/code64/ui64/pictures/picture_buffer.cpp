// The off-screen picture buffer of a session, deleted when a picture is shown or the session ends.
#include "pictures.h"

#include "../session_state.h"

namespace hlcs::ui {

void FreePictureBuffer(PictureState& st) {
  if (st.offscreenDc) {
    if (st.offscreenOld) SelectObject(st.offscreenDc, st.offscreenOld);
    DeleteDC(st.offscreenDc);
  }
  if (st.offscreenBitmap) DeleteObject(st.offscreenBitmap);
  st.offscreenDc = nullptr;
  st.offscreenBitmap = nullptr;
  st.offscreenOld = nullptr;
  st.scaled = 0;
  st.scaledWidth = st.scaledHeight = 0;
  st.pending = 0;
}

}  // namespace hlcs::ui
