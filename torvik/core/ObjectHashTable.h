// The chained table behind ObjectHashSet: buckets of singly linked nodes, bucket counts taken
// from a fixed list of primes, and the one-element lookup cache.
#pragma once

#include <cstdint>
#include <vector>

class Object;

// The element's hash is kept from its insertion, so unlinking and growing never call into an
// element that may be half torn down.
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
    // The node holding an element equal to `probe`, or null.
    ObjectHashNode* lookup(const Object& probe) const;
    // A new node at the front of the element's chain.
    ObjectHashNode* insertFront(Object* element);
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

private:
    std::vector<ObjectHashNode*> buckets;
    int nodeCount = 0;
};

// The last element found and the node holding it.
struct ObjectHashCache {
    Object* element = nullptr;
    ObjectHashNode* node = nullptr;
};
