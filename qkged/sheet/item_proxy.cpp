// The item proxy: the view's text-format commands reach an in-place
// editor through it while one is held, and fall back to fixed answers
// otherwise.
#include "qkview.h"

// Owns at most one in-place editor: SetHeldObject takes it over, and Drop ends a running edit and
// deletes it. BeginEdit keeps the caller's callback for EndEdit, which calls it once the editor
// has finished; an edit ended by Drop makes no such call from here.
CQkItemProxy::~CQkItemProxy() { Drop(); }

void CQkItemProxy::Drop() {
  if (!held_) return;
  CQkInPlaceEditor* held = held_;
  // Cleared before the edit is ended, so a call that comes back to the proxy meanwhile finds no
  // editor and cannot delete it a second time.
  held_ = nullptr;
  if (held->IsEditing()) held->EndEdit();
  delete held;
}

void CQkItemProxy::SetHeldObject(CQkInPlaceEditor* editor) {
  // Without this test, setting the same editor again would delete it and then keep the dead
  // pointer.
  if (editor == held_) return;
  Drop();
  held_ = editor;
}

int CQkItemProxy::EditCall1(int32_t first, int16_t second) { return held_ ? held_->EditCall1(first, second) : 0; }

void CQkItemProxy::BeginEdit(int32_t context, QkEndEditCallback callback, int32_t argument) {
  // A second start during an edit is ignored, which keeps the callback and argument of the running
  // one.
  if (!held_ || held_->IsEditing()) return;
  callback_ = callback;
  argument_ = argument;
  held_->BeginEdit(context);
}

int CQkItemProxy::EditCall3(int32_t value) { return held_ ? held_->EditCall3(value) : 0; }
int CQkItemProxy::EditCall4(int32_t value) { return held_ ? held_->EditCall4(value) : 0; }
int CQkItemProxy::EditCall5(int32_t first, int32_t second) { return held_ ? held_->EditCall5(first, second) : 0; }

void CQkItemProxy::EndEdit() {
  if (!held_ || !held_->IsEditing()) return;
  held_->EndEdit();
  // Called last, with no member touched afterwards, so the callback may itself drop or replace the
  // editor.
  if (callback_) callback_(this, argument_);
}

int CQkItemProxy::IsEditing() { return held_ ? held_->IsEditing() : 0; }
// The style queries answer 2 without an editor, unlike the commands, which answer 0.
int CQkItemProxy::GetBoldState() { return held_ ? held_->GetBoldState() : 2; }
int CQkItemProxy::GetItalicState() { return held_ ? held_->GetItalicState() : 2; }
int CQkItemProxy::GetUnderlineState() { return held_ ? held_->GetUnderlineState() : 2; }
const char* CQkItemProxy::GetFaceName() {
  const char* face = held_ ? held_->GetFaceName() : nullptr;
  return face ? face : "";
}
int CQkItemProxy::GetPointSize() { return held_ ? held_->GetPointSize() : 0; }
int CQkItemProxy::GetSuperscriptState() { return held_ ? held_->GetSuperscriptState() : 2; }
int CQkItemProxy::GetSubscriptState() { return held_ ? held_->GetSubscriptState() : 2; }
int CQkItemProxy::DoBold() { return held_ ? held_->DoBold() : 0; }
int CQkItemProxy::DoItalic() { return held_ ? held_->DoItalic() : 0; }
int CQkItemProxy::DoUnderline() { return held_ ? held_->DoUnderline() : 0; }
int CQkItemProxy::DoSuperscript() { return held_ ? held_->DoSuperscript() : 0; }
int CQkItemProxy::DoSubscript() { return held_ ? held_->DoSubscript() : 0; }
int CQkItemProxy::SetFaceName(const char* face) { return held_ ? held_->SetFaceName(face) : 0; }
int CQkItemProxy::SetPointSize(int16_t size) { return held_ ? held_->SetPointSize(size) : 0; }
int CQkItemProxy::GetTextColor() { return held_ ? held_->GetTextColor() : 0; }
int CQkItemProxy::SetTextColor(int16_t colour) { return held_ ? held_->SetTextColor(colour) : 0; }
