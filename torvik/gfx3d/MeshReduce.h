// Mesh reduction: collapsing the shortest edges of a builder's faces, with the two faces on
// either side of each, into their midpoints, shortest first.
//
// The partner face of an edge is found through a map from each vertex to the records that use
// it, in sorted order; the partner is the one a scan of the records after the candidate finds.
// Stands on the builder's records (MeshFinalize.h).
#pragma once

#include "gfx3d/MeshFinalize.h"

#include <string>
#include <vector>

class ProgressListener;

namespace reduce {

// The length of a record's shortest edge before any edge has been measured.
constexpr float unmeasured = 99990.0f;

struct ReductionRecord {
    // The length of the shortest edge.
    float key = unmeasured;
    int index[3] = {0, 0, 0};
    // The positions of the three vertices when the record was made.
    Vector3D position[3];
    // 0: from corner 0 to 1, 1: from 1 to 2, 2: from 2 to 0.
    int shortestEdge = 0;
    std::string materialName;
    int material = 0;
    int removed = 0;
};

// The record of `face` over `vertices` (face indices must name vertices); on equal lengths the
// earlier edge is the shortest.
ReductionRecord recordOf(const std::vector<BuilderVertex>& vertices, const BuilderFace& face);

// Whether the record's positions are still those of its vertices.
bool isCurrent(const ReductionRecord& record, const std::vector<BuilderVertex>& vertices);

// The records of `faces`, sorted by key, stably (equal keys keep face order); reports the
// running value `p`, raised by 1.35 / F, before each record.
std::vector<ReductionRecord> sortedRecordsOf(const std::vector<BuilderVertex>& vertices,
    const std::vector<BuilderFace>& faces, float& p, ProgressListener* listener);

// The number of candidate records the collapse tries: vertexCount x (1 - ratio), truncated.
int collapseTarget(int vertexCount, float ratio);

// Moves the vertices of up to `target` collapses, marking the collapsed records removed;
// reports p + step for each candidate tried.
void collapse(std::vector<ReductionRecord>& records, std::vector<BuilderVertex>& vertices, int target,
    float& p, ProgressListener* listener);

// The faces of the records left that still have area, in record order.
std::vector<BuilderFace> facesLeft(
    const std::vector<ReductionRecord>& records, const std::vector<BuilderVertex>& vertices);

}  // namespace reduce
