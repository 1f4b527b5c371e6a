// The list of counted objects.
#include <new>

#include "qkutl.h"

struct UtlListNode {
  UtlListNode* next;
  CQkObject* item;
};

namespace {
// A block is a link to the previous block followed by its nodes.
struct NodeBlock {
  NodeBlock* previous;
};
}  // namespace

// At least one node per block, so that NewNode always finds a free node after allocating.
CQkList::CQkList(int blockSize) : blockSize_(blockSize > 0 ? blockSize : 1) {}

CQkList::~CQkList() {
  // Must come before the blocks are freed, because the nodes it walks lie inside them.
  RemoveAll();
  auto* block = static_cast<NodeBlock*>(blocks_);
  while (block) UtlTaskFree(std::exchange(block, block->previous));
}

UtlListNode* CQkList::NewNode() {
  if (!free_) {
    // With 8-byte pointers and a block size of 10 this is 8 + 16 * 10 = 168 bytes.
    size_t size = sizeof(NodeBlock) + sizeof(UtlListNode) * static_cast<size_t>(blockSize_);
    auto* block = static_cast<NodeBlock*>(UtlTaskAlloc(size));
    block->previous = static_cast<NodeBlock*>(blocks_);
    blocks_ = block;
    auto* nodes = reinterpret_cast<UtlListNode*>(block + 1);
    // Each node is pushed in front of the last, so a block of 3 is handed out as nodes 2, 1, 0.
    for (int i = 0; i < blockSize_; ++i) {
      nodes[i].next = free_;
      free_ = &nodes[i];
    }
  }
  UtlListNode* node = free_;
  free_ = node->next;
  return node;
}

QkPosition CQkList::AddTail(CQkObject* item) {
  UtlListNode* node = NewNode();
  node->next = nullptr;
  node->item = item;
  if (item) item->AddReference();
  if (tail_)
    tail_->next = node;
  else
    head_ = node;
  tail_ = node;
  ++count_;
  return node;
}

void CQkList::RemoveAll() {
  // Unlink first: releasing an item may run code that looks at the list.
  UtlListNode* node = std::exchange(head_, nullptr);
  tail_ = nullptr;
  count_ = 0;
  while (node) {
    UtlListNode* next = node->next;
    CQkObject* item = node->item;
    // The next link and the item were read first, because the node is free from here on and the
    // release below may add to the list and reuse it.
    node->next = free_;
    free_ = node;
    if (item) item->ReleaseReference();
    node = next;
  }
}

// A null result can also be a stored null item, so a loop should test the position for the end.
CQkObject* CQkList::GetNext(QkPosition& position) const {
  if (!position) return nullptr;
  CQkObject* item = position->item;
  position = position->next;
  return item;
}

CQkObject* CQkList::GetHead() const { return head_ ? head_->item : nullptr; }

void CQkList::RemoveHead() { RemoveAt(head_); }

// The search includes the start node itself; to find a further match, start from the one after it.
QkPosition CQkList::Find(const CQkObject* item, QkPosition start) const {
  for (UtlListNode* node = start ? start : head_; node; node = node->next)
    if (node->item == item) return node;
  return nullptr;
}

void CQkList::RemoveAt(QkPosition position) {
  if (!position) return;
  UtlListNode* previous = nullptr;
  // Nodes have no back link, so the predecessor is found by walking from the head. A position not
  // in the list is ignored.
  UtlListNode* node = head_;
  while (node && node != position) previous = std::exchange(node, node->next);
  if (!node) return;
  // Unlink first: releasing the item may run code that looks at the list.
  (previous ? previous->next : head_) = node->next;
  if (tail_ == node) tail_ = previous;
  --count_;
  CQkObject* item = node->item;
  node->next = free_;
  free_ = node;
  if (item) item->ReleaseReference();
}
