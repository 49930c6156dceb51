// The chained table behind ObjectHashSet: buckets of singly linked nodes, bucket counts taken
// from a fixed list of primes, and the one-element lookup cache.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Object;

// The element's hash is kept from its insertion, so unlinking and growing never call into an
// element that may be half torn down. A node not in use holds no element.
struct ObjectHashNode {
    Object* element;
    uint32_t hash;
    ObjectHashNode* next;
};

class ObjectHashTable {
public:
    // A fresh table asks for this many buckets (and gets the next listed prime, 193).
    static constexpr uint32_t firstRequest = 100;

    explicit ObjectHashTable(uint32_t requestedBuckets);
    ObjectHashTable(const ObjectHashTable& other);
    ObjectHashTable& operator=(const ObjectHashTable&) = delete;
    ~ObjectHashTable();

    // The first listed prime that is at least `wanted` (the largest prime when none is).
    static uint32_t primeAtLeast(uint32_t wanted);

    uint32_t bucketCount() const { return static_cast<uint32_t>(buckets.size()); }
    int count() const { return nodeCount; }

    // Grows to the first listed prime that holds `elements`, when the table is smaller.
    void reserveFor(uint32_t elements);
    // The node holding an element equal to `probe`, whose hash is `hash`, or null.
    ObjectHashNode* lookup(const Object& probe, uint32_t hash) const;
    ObjectHashNode* lookup(const Object& probe) const;
    // A new node at the front of the chain of `element`, whose hash is `hash`.
    ObjectHashNode* insertFront(Object* element, uint32_t hash);
    // The node at `index` in bucket order, each chain from its front.
    ObjectHashNode* nodeAt(int index) const;
    // The first node in bucket order, looking from bucket `from` on (which no earlier node may
    // follow); `from` is left at that node's bucket. Null when there is none.
    ObjectHashNode* firstNodeFrom(uint32_t& from) const;
    // Unlinks and frees the node; answers the element it held.
    Object* unlink(ObjectHashNode* node);

    // Visits every node in bucket order.
    template <typename Visit> void forEach(Visit visit) const
    {
        for (ObjectHashNode* head : buckets)
            for (ObjectHashNode* node = head; node; node = node->next)
                visit(node);
    }

    // Visits every element in the order of its node's memory (for a table only ever added to,
    // the order of insertion): a walk that runs through memory once instead of jumping from
    // bucket to bucket, for visits that need no particular order.
    template <typename Visit> void forEachElementInPlace(Visit visit) const
    {
        for (const NodeBlock& block : blocks)
            for (uint32_t i = 0; i < block.used; ++i)
                if (Object* element = block.nodes[i].element)
                    visit(element);
    }

private:
    // Nodes come from blocks that double in size, so that a table of many elements makes few
    // allocations and frees them all at once; unlinked nodes wait on a free list for reuse.
    struct NodeBlock {
        std::unique_ptr<ObjectHashNode[]> nodes;
        uint32_t size;
        uint32_t used;
    };
    static constexpr uint32_t firstBlockNodes = 16;
    static constexpr uint32_t largestBlockNodes = 1u << 16;

    ObjectHashNode* newNode(Object* element, uint32_t hash, ObjectHashNode* next);
    void freeNode(ObjectHashNode* node);

    std::vector<ObjectHashNode*> buckets;
    int nodeCount = 0;
    std::vector<NodeBlock> blocks;
    uint32_t poolNodes = 0;
    ObjectHashNode* freeNodes = nullptr;
};

// The last element found and the node holding it.
struct ObjectHashCache {
    Object* element = nullptr;
    ObjectHashNode* node = nullptr;
};
