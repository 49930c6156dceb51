// Chained hash table of Object pointers. Growing moves the nodes themselves, bucket by bucket and
// each chain from its front, to the front of their new chains, so a node the lookup cache holds
// stays valid across growth. Nodes live in the table's own blocks, never moved, freed with it.
#include "core/ObjectHashTable.h"

#include <algorithm>
#include <array>

#include "torvik/Object.h"

namespace {

// Must stay in ascending order for the binary search in primeAtLeast. The last entry is the
// largest prime that fits in 32 bits.
constexpr std::array<uint32_t, 28> primes = {
    53u,
    97u,
    193u,
    389u,
    769u,
    1543u,
    3079u,
    6151u,
    12289u,
    24593u,
    49157u,
    98317u,
    196613u,
    393241u,
    786433u,
    1572869u,
    3145739u,
    6291469u,
    12582917u,
    25165843u,
    50331653u,
    100663319u,
    201326611u,
    402653189u,
    805306457u,
    1610612741u,
    3221225473u,
    4294967291u,
};

}  // namespace

uint32_t ObjectHashTable::primeAtLeast(uint32_t wanted)
{
    const auto* found = std::lower_bound(primes.begin(), primes.end(), wanted);
    return found == primes.end() ? primes.back() : *found;
}

ObjectHashTable::ObjectHashTable(uint32_t requestedBuckets)
    : buckets(primeAtLeast(requestedBuckets), nullptr)
{
}

ObjectHashTable::ObjectHashTable(const ObjectHashTable& other)
    : buckets(other.buckets.size(), nullptr)
{
    // The copy has the same bucket count, so each chain keeps its bucket number, and appending at
    // `tail` keeps its order: both tables list their elements alike. Only the nodes are new; the
    // element pointers are shared.
    for (size_t bucket = 0; bucket < other.buckets.size(); ++bucket) {
        ObjectHashNode** tail = &buckets[bucket];
        for (ObjectHashNode* node = other.buckets[bucket]; node; node = node->next) {
            *tail = newNode(node->element, node->hash, nullptr);
            tail = &(*tail)->next;
        }
    }
    nodeCount = other.nodeCount;
}

ObjectHashTable::~ObjectHashTable() = default;

ObjectHashNode* ObjectHashTable::newNode(Object* element, uint32_t hash, ObjectHashNode* next)
{
    ObjectHashNode* node = freeNodes;
    if (node) {
        freeNodes = node->next;
    } else {
        if (blocks.empty() || blocks.back().used == blocks.back().size) {
            // `poolNodes` is the total allotted so far, so blocks hold 16, 16, 32, 64 nodes and so
            // on, up to 65536. The array starts uninitialised; `used` marks how far it has been
            // filled, and forEachElementInPlace reads no further.
            uint32_t size = std::clamp(poolNodes, firstBlockNodes, largestBlockNodes);
            blocks.push_back({std::make_unique_for_overwrite<ObjectHashNode[]>(size), size, 0});
            poolNodes += size;
        }
        node = &blocks.back().nodes[blocks.back().used++];
    }
    *node = ObjectHashNode{element, hash, next};
    return node;
}

// The null element makes forEachElementInPlace pass over the node, and `next` now links the free
// list that newNode draws from first.
void ObjectHashTable::freeNode(ObjectHashNode* node)
{
    *node = ObjectHashNode{nullptr, 0, freeNodes};
    freeNodes = node;
}

void ObjectHashTable::reserveFor(uint32_t elements)
{
    // Asks for at least one bucket per element: 193 buckets serve 193 elements, and a request for
    // 194 grows to 389.
    if (elements <= bucketCount())
        return;
    std::vector<ObjectHashNode*> grown(primeAtLeast(elements), nullptr);
    for (ObjectHashNode*& head : buckets) {
        while (head) {
            ObjectHashNode* node = head;
            // Step on before `next` is overwritten below, or the rest of the chain would be lost.
            head = node->next;
            ObjectHashNode*& target = grown[node->hash % grown.size()];
            node->next = target;
            target = node;
        }
    }
    buckets.swap(grown);
}

ObjectHashNode* ObjectHashTable::lookup(const Object& probe) const { return lookup(probe, probe.hash()); }

ObjectHashNode* ObjectHashTable::lookup(const Object& probe, uint32_t hash) const
{
    // `hash` must be the probe's own, since it alone picks the chain searched. The smallest prime
    // is 53, so the modulus is never zero.
    for (ObjectHashNode* node = buckets[hash % bucketCount()]; node; node = node->next) {
        if (node->element->isEqual(probe))
            return node;
    }
    return nullptr;
}

ObjectHashNode* ObjectHashTable::insertFront(Object* element, uint32_t hash)
{
    ObjectHashNode*& head = buckets[hash % bucketCount()];
    head = newNode(element, hash, head);
    ++nodeCount;
    return head;
}

ObjectHashNode* ObjectHashTable::nodeAt(int index) const
{
    for (ObjectHashNode* head : buckets) {
        for (ObjectHashNode* node = head; node; node = node->next) {
            if (index-- == 0)
                return node;
        }
    }
    return nullptr;
}

ObjectHashNode* ObjectHashTable::firstNodeFrom(uint32_t& from) const
{
    for (; from < bucketCount(); ++from) {
        if (buckets[from])
            return buckets[from];
    }
    return nullptr;
}

Object* ObjectHashTable::unlink(ObjectHashNode* node)
{
    // `link` is the address of the pointer leading to the node, so a chain's head and its later
    // nodes are unlinked the same way. The node must belong to this table, as the walk ends only
    // on reaching it.
    ObjectHashNode** link = &buckets[node->hash % bucketCount()];
    while (*link != node)
        link = &(*link)->next;
    *link = node->next;
    // Read first, because freeNode clears it.
    Object* element = node->element;
    freeNode(node);
    --nodeCount;
    return element;
}
