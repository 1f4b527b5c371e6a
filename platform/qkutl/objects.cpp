#include "qkutl.h"

CQkObject::CQkObject() { UtlObjectInit(this); }

CQkObject::~CQkObject() { UtlObjectTerm(this); }

long CQkObject::AddReference() { return ++references_; }

long CQkObject::ReleaseReference() {
  long left = --references_;
  if (left <= 0) delete this;
  return left;
}

// Construction and destruction hold no state of their own beyond the count;
// they exist so that classes built on the base can call them by name.
void UtlObjectInit(CQkObject*) {}
void UtlObjectTerm(CQkObject*) {}
