// The self-check procedures behind the Brevane_Test... exports (src/api/
// self_checks.cpp). Each builds a small fixed case, runs one component on it
// and returns true when every result is as expected, false at the first that
// is not. One file per component, named after it, holds its procedure and
// fixture.
#pragma once

bool TestMathBasic();                                // scalar_math_check.cpp
bool TestTrigonometry();                             // scalar_math_check.cpp
bool TestLog();                                      // scalar_math_check.cpp
bool TestArray();                                    // array_check.cpp
bool TestBlobArray();                                // blob_array_check.cpp
bool TestHashTab();                                  // sorted_table_check.cpp
bool TestPriorityQueue();                            // priority_queue_check.cpp
bool TestMatrix4Invert();                            // matrix4_check.cpp
bool TestSparseMatrix();                             // sparse_matrix_check.cpp
bool TestDegenerateRemoval();                        // remove_degenerates_check.cpp
bool TestNonManifoldFixer();                         // non_manifold_fixer_check.cpp
bool TestSplitConnected();                           // split_connected_check.cpp
bool TestTriMapBasic();                              // build_trimap_check.cpp
bool TestTriMapVertexIndex();                        // wedge_table_check.cpp
bool TestCollapseEdgeBasic();                        // collapse_record_check.cpp
bool TestProgressiveMeshInternalCollapseEdge();      // edge_collapse_check.cpp
bool TestSlidingWindowSimplePatchGenerate();         // sliding_window_check.cpp
