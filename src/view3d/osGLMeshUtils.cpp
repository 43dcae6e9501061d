#include "osGLMeshUtils.h"

#include "osGLScene.h"
#include "osIGLScene.h"
#include "osSTLReader.h"
#include "osView3DLog.h"

#include "osAtomicFile.h"
#include "osMemoryHints.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>
#include <sys/mman.h>

namespace {

// Zeroed memory straight from the kernel for a large table: no pass clears it, its pages
// come as they are first touched (huge pages when the system grants them), and it goes
// back to the system whole when unmapped, where a freed heap block can stay resident.
template <class T> std::span<T> MapZeroed(size_t Count) {
    const size_t bytes = Count * sizeof(T);
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    AdviseHugePages(mapped, bytes);
    return std::span<T>(static_cast<T*>(mapped), Count);
}

template <class T> void Unmap(std::span<T>& Table) {
    if (!Table.empty())
        munmap(Table.data(), Table.size_bytes());
    Table = {};
}

// The 24 key bytes of an edge: the 12 coordinate bytes of one end point, then those of the
// other. An edge is matched by position because every triangle of a soup has vertices of
// its own. The table keeps one entry per edge under the key of its two ends in a fixed
// order, which finds it from either direction exactly as a pair of entries, one per
// direction, would, with half the entries.
struct TEdgeKey {
    uint32_t W[6];

    bool operator==(const TEdgeKey& Other) const {
        return ((W[0] ^ Other.W[0]) | (W[1] ^ Other.W[1]) | (W[2] ^ Other.W[2]) | (W[3] ^ Other.W[3]) |
                (W[4] ^ Other.W[4]) | (W[5] ^ Other.W[5])) == 0;
    }
};

TEdgeKey MakeKey(const QVector3D& P, const QVector3D& Q) {
    uint32_t p[3], q[3];
    std::memcpy(p, &P, 12);
    std::memcpy(q, &Q, 12);
    // Any fixed order of the two ends will do; this one compares words, not bytes.
    const bool pFirst = p[0] != q[0] ? p[0] < q[0] : p[1] != q[1] ? p[1] < q[1] : p[2] <= q[2];
    const uint32_t* a = pFirst ? p : q;
    const uint32_t* b = pFirst ? q : p;
    return TEdgeKey{{a[0], a[1], a[2], b[0], b[1], b[2]}};
}

uint64_t HashKey(const TEdgeKey& Key) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (uint32_t w : Key.W) {
        h ^= w;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

// Open addressing with linear probing. A slot holds the edge index + 1 (0 = free) in its
// low half and the key's hash in its high half, so that most probes that miss are told
// apart without reading the vertices.
class TEdgeTable {
public:
    explicit TEdgeTable(size_t Expected) { Allocate(std::bit_ceil(std::max<size_t>(Expected * 2, 16))); }
    ~TEdgeTable() { Release(); }
    TEdgeTable(const TEdgeTable&) = delete;
    TEdgeTable& operator=(const TEdgeTable&) = delete;

    // The index of the edge stored under Key, or the index Make() answers after storing it.
    // KeyOf(index) rebuilds an edge's key for comparison.
    template <class TKeyOf, class TMake>
    int32_t FindOrAdd(const TEdgeKey& Key, const TKeyOf& KeyOf, const TMake& Make) {
        const uint64_t hash = HashKey(Key);
        const uint32_t tag = uint32_t(hash >> 32);
        for (size_t i = size_t(hash) & FMask;; i = (i + 1) & FMask) {
            const uint64_t slot = FSlots[i];
            if (slot == 0) {
                const int32_t index = Make();
                if (index < 0)
                    return index;
                FSlots[i] = (uint64_t(tag) << 32) | uint32_t(index + 1);
                if (++FUsed * 4 > FSlots.size() * 3)
                    Grow(KeyOf);
                return index;
            }
            if (uint32_t(slot >> 32) == tag) {
                const int32_t index = int32_t(uint32_t(slot)) - 1;
                if (KeyOf(index) == Key)
                    return index;
            }
        }
    }
    void Prefetch(const TEdgeKey& Key) const { __builtin_prefetch(&FSlots[size_t(HashKey(Key)) & FMask]); }

private:
    void Allocate(size_t Capacity) {
        FSlots = MapZeroed<uint64_t>(Capacity);
        FMask = Capacity - 1;
    }
    void Release() { Unmap(FSlots); }
    template <class TKeyOf> void Grow(const TKeyOf& KeyOf) {
        const std::span<uint64_t> old = FSlots;
        try {
            Allocate(old.size() * 2);
        } catch (...) {
            FSlots = old;
            FMask = old.size() - 1;
            throw;
        }
        for (const uint64_t slot : old) {
            if (slot == 0)
                continue;
            const uint64_t hash = HashKey(KeyOf(int32_t(uint32_t(slot)) - 1));
            size_t i = size_t(hash) & FMask;
            while (FSlots[i] != 0)
                i = (i + 1) & FMask;
            FSlots[i] = slot;
        }
        std::span<uint64_t> done = old;
        Unmap(done);
    }

    std::span<uint64_t> FSlots;
    size_t FMask = 0;
    size_t FUsed = 0;
};

} // namespace

QVector3D TMeshSoupView::NormalOf(int32_t Corner) const {
    if (!Normals.empty())
        return Normals[NormalsPerFace ? size_t(Corner) / 3 : size_t(Corner)];
    const int32_t first = Corner - Corner % 3;
    const QVector3D& a = this->Corner(first);
    return QVector3D::crossProduct(this->Corner(first + 1) - a, this->Corner(first + 2) - a).normalized();
}

// ---- shared positions --------------------------------------------------------------------

namespace {

uint64_t PositionHash(const QVector3D& P) {
    uint32_t bits[3];
    std::memcpy(bits, &P, sizeof bits);
    uint64_t h = bits[0] * 0x9E3779B97F4A7C15ull;
    h ^= (h >> 29) + bits[1] * 0xBF58476D1CE4E5B9ull;
    h ^= (h >> 31) + bits[2] * 0x94D049BB133111EBull;
    return h ^ (h >> 32);
}

bool SameBytes(const QVector3D& A, const QVector3D& B) {
    return std::memcmp(&A, &B, sizeof(QVector3D)) == 0;
}

} // namespace

TPositionIndexer::TPositionIndexer(std::vector<QVector3D>& Positions, size_t Expected)
    : FPositions(Positions) {
    // Kept at most 70 % full.
    const size_t size = std::bit_ceil(std::max<size_t>(Expected + Expected / 2, 1024));
    FTable = MapZeroed<uint32_t>(size);
    FMask = size - 1;
}

TPositionIndexer::~TPositionIndexer() {
    Unmap(FTable);
}

uint32_t TPositionIndexer::Add(const QVector3D& P) {
    return Add(P, PositionHash(P));
}

void TPositionIndexer::Add(std::span<const QVector3D> Points, uint32_t* Indices) {
    // Each slot is asked for this many points before it is read.
    constexpr size_t Ahead = 16;
    uint64_t hashes[Ahead];
    const size_t n = Points.size();
    for (size_t i = 0; i < std::min(n, Ahead); ++i) {
        hashes[i] = PositionHash(Points[i]);
        __builtin_prefetch(&FTable[size_t(hashes[i]) & FMask]);
    }
    for (size_t i = 0; i < n; ++i) {
        const uint64_t hash = hashes[i % Ahead];
        if (i + Ahead < n) {
            uint64_t& next = hashes[i % Ahead];
            next = PositionHash(Points[i + Ahead]);
            __builtin_prefetch(&FTable[size_t(next) & FMask]);
        }
        Indices[i] = Add(Points[i], hash);
    }
}

uint32_t TPositionIndexer::Add(const QVector3D& P, uint64_t Hash) {
    size_t slot = size_t(Hash) & FMask;
    for (;; slot = (slot + 1) & FMask) {
        const uint32_t entry = FTable[slot];
        if (entry == 0)
            break;
        if (SameBytes(FPositions[entry - 1], P))
            return entry - 1;
    }
    const uint32_t index = uint32_t(FPositions.size());
    // A quarter more room at a time, not twice as much: the positions of a large mesh
    // are a few tens of megabytes, and their guess is usually near.
    if (FPositions.size() == FPositions.capacity()) {
        FPositions.reserve(FPositions.size() + FPositions.size() / 4 + 1024);
        AdviseHugePages(FPositions.data() + FPositions.size(),
                        (FPositions.capacity() - FPositions.size()) * sizeof(QVector3D));
    }
    FPositions.push_back(P);
    FTable[slot] = index + 1;
    if (FPositions.size() * 10 > (FMask + 1) * 7)
        Grow();
    return index;
}

void TPositionIndexer::Grow() {
    const size_t size = (FMask + 1) * 2;
    std::span<uint32_t> table = MapZeroed<uint32_t>(size);
    Unmap(FTable);
    FTable = table;
    FMask = size - 1;
    for (uint32_t i = 0; i < FPositions.size(); ++i) {
        size_t slot = size_t(PositionHash(FPositions[i])) & FMask;
        while (FTable[slot] != 0)
            slot = (slot + 1) & FMask;
        FTable[slot] = i + 1;
    }
}

void IndexSoup(std::span<const QVector3D> Corners, std::vector<QVector3D>& Positions,
               std::vector<uint32_t>& Indices) {
    Positions.clear();
    Indices.clear();
    // A closed mesh has about half as many positions as triangles.
    Positions.reserve(Corners.size() / 6 + 16);
    Indices.reserve(Corners.size());
    TPositionIndexer indexer(Positions, Corners.size() / 6);
    // A piece at a time: the indices are written once, never zeroed first.
    constexpr size_t Piece = 3 * 256;
    uint32_t indices[Piece];
    for (size_t first = 0; first < Corners.size(); first += Piece) {
        const std::span<const QVector3D> piece =
            Corners.subspan(first, std::min(Piece, Corners.size() - first));
        indexer.Add(piece, indices);
        Indices.insert(Indices.end(), indices, indices + piece.size());
    }
}

// ---- sharp edges -------------------------------------------------------------------------

void TMeshEdgesList::Clear() {
    FItems = {};
    FMoreNormals = {};
    FCount = 0;
    FCapacity = 0;
    FSoup = {};
    FHasMesh = false;
}

void TMeshEdgesList::SetCapacity(int32_t Value) {
    if (Value < 0 || Value == FCapacity)
        return;
    FCapacity = Value;
    if (Value < FCount) {
        FItems.resize(size_t(Value));
        std::erase_if(FMoreNormals, [Value](const auto& Entry) { return Entry.first >= Value; });
        FCount = Value;
    }
    // Growing reserves; shrinking keeps the reservation, whose unused tail was never
    // written and holds no memory (giving it back would copy every edge).
    if (size_t(Value) > FItems.capacity()) {
        FItems.reserve(size_t(Value));
        AdviseHugePages(FItems.data() + FItems.size(),
                        (FItems.capacity() - FItems.size()) * sizeof(TMeshEdgeInfo));
    }
}

PMeshEdgeInfo TMeshEdgesList::GetItems(int32_t Index) {
    if (Index < 0 || Index >= FCount)
        return nullptr;
    return &FItems[size_t(Index)];
}

std::span<const int32_t> TMeshEdgesList::Normals(const TMeshEdgeInfo& Edge) const {
    if (Edge.NormalsCount <= 2)
        return std::span<const int32_t>(Edge.FirstNormals, size_t(std::max(Edge.NormalsCount, 0)));
    // The rest are kept by edge index: only a record of this list has them.
    if (&Edge < FItems.data() || &Edge >= FItems.data() + FItems.size())
        return {};
    const auto more = FMoreNormals.find(int32_t(&Edge - FItems.data()));
    return more == FMoreNormals.end() ? std::span<const int32_t>() : std::span<const int32_t>(more->second);
}

void TMeshEdgesList::AddNormal(int32_t Edge, int32_t Vertex) {
    TMeshEdgeInfo& e = FItems[size_t(Edge)];
    if (e.NormalsCount < 2) {
        e.FirstNormals[e.NormalsCount] = Vertex;
    } else {
        std::vector<int32_t>& more = FMoreNormals[Edge];
        if (more.empty())
            more.assign(e.FirstNormals, e.FirstNormals + 2);
        more.push_back(Vertex);
    }
    ++e.NormalsCount;
}

bool TMeshEdgesList::UpdateList(const TMeshSoupView& Soup, const TStopQuery& Stop) {
    Clear();
    try {
        const size_t vertexCount = Soup.CornerCount();
        if (vertexCount % 3 != 0 || vertexCount > size_t(INT32_MAX))
            return false;
        const bool planes = !Soup.Indices.empty() && Soup.Normals.empty();
        if (!planes && Soup.Normals.size() != (Soup.NormalsPerFace ? vertexCount / 3 : vertexCount))
            return false;
        for (const uint32_t index : Soup.Indices)
            if (index >= Soup.Vertices.size())
                return false;
        FSoup = Soup;
        FHasMesh = true;
        const size_t triangles = vertexCount / 3;
        SetCapacity(int32_t(3 * triangles));

        const auto vertex = [&Soup](size_t C) -> const QVector3D& { return Soup.Corner(int32_t(C)); };
        const auto keyOf = [&](int32_t Edge) {
            const TMeshEdgeInfo& e = FItems[size_t(Edge)];
            return MakeKey(vertex(size_t(e.EdgeA)), vertex(size_t(e.EdgeB)));
        };
        // Side j of triangle t runs from vertex 3t + j to the next vertex of the triangle.
        TEdgeTable table(triangles * 3 / 2);
        constexpr size_t Batch = 8; // triangles whose slots are fetched ahead
        TEdgeKey keys[Batch * 3];
        TStopPoll poll(Stop);
        for (size_t first = 0; first < triangles; first += Batch) {
            const size_t last = std::min(first + Batch, triangles);
            if (poll.Stop(last - first)) {
                Clear();
                return false;
            }
            for (size_t t = first; t < last; ++t)
                for (int j = 0; j < 3; ++j) {
                    const size_t p = 3 * t + size_t(j), q = 3 * t + size_t((j + 1) % 3);
                    TEdgeKey& key = keys[3 * (t - first) + size_t(j)];
                    key = MakeKey(vertex(p), vertex(q));
                    table.Prefetch(key);
                }
            for (size_t t = first; t < last; ++t)
                for (int j = 0; j < 3; ++j) {
                    const int32_t p = int32_t(3 * t) + j, q = int32_t(3 * t) + (j + 1) % 3;
                    const int32_t edge = table.FindOrAdd(keys[3 * (t - first) + size_t(j)], keyOf, [&] {
                        if (FCount >= FCapacity)
                            return -1; // a full list skips the side
                        FItems.push_back(TMeshEdgeInfo{false, p, q, {0, 0}, 0});
                        return FCount++;
                    });
                    if (edge >= 0)
                        AddNormal(edge, p);
                }
        }
        SetCapacity(FCount);
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TMeshEdgesList::UpdateList:" << CurrentExceptionText();
        Clear();
        return false;
    }
}

namespace {

// Up to this many normals on an edge every pair is compared: no dearer than a sweep or two.
constexpr size_t AllPairsNormals = 16;

double Dot(const QVector3D& A, const QVector3D& B) {
    return double(A.x()) * B.x() + double(A.y()) * B.y() + double(A.z()) * B.z();
}

// Whether two normals fold by the angle of cosine C or more; one that is not a number folds
// against every other.
bool Folds(const QVector3D& A, const QVector3D& B, double C) {
    return !(Dot(A, B) > C);
}

// Whether any two of the normals at Corners fold by the angle of cosine C.
bool AnyPairFolds(const TMeshSoupView& Soup, std::span<const int32_t> Corners, double C) {
    const size_t n = Corners.size();
    const auto normal = [&](size_t K) { return Soup.NormalOf(Corners[K]); };
    if (n <= AllPairsNormals) {
        QVector3D v[AllPairsNormals];
        for (size_t k = 0; k < n; ++k)
            v[k] = normal(k);
        for (size_t j = 0; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k)
                if (Folds(v[j], v[k], C))
                    return true;
        return false;
    }
    // Many triangles on one edge are mostly copies of a few (a part exported with its
    // faces repeated): the pairs of the different normals decide, and a repeated one is
    // compared with itself, as its copies would be (no normal, or not a number, folds).
    QVector3D distinct[AllPairsNormals];
    bool repeated[AllPairsNormals] = {};
    size_t count = 0;
    bool few = true;
    for (size_t k = 0; k < n && few; ++k) {
        const QVector3D v = normal(k);
        size_t i = 0;
        while (i < count && !SameBytes(distinct[i], v))
            ++i;
        if (i < count)
            repeated[i] = true;
        else if (count < AllPairsNormals)
            distinct[count++] = v;
        else
            few = false;
    }
    if (few) {
        for (size_t j = 0; j < count; ++j) {
            if (repeated[j] && Folds(distinct[j], distinct[j], C))
                return true;
            for (size_t k = j + 1; k < count; ++k)
                if (Folds(distinct[j], distinct[k], C))
                    return true;
        }
        return false;
    }
    // A fan of triangles about the edge: their normals lie on the circle about it. When no
    // normal folds against the first, all lie within the angle of it, the one farthest from
    // it ends their arc, and the widest pair has that end in it.
    const QVector3D first = normal(0);
    size_t farthest = 0;
    double least = std::numeric_limits<double>::infinity();
    for (size_t k = 1; k < n; ++k) {
        const double dot = Dot(first, normal(k));
        if (!(dot > C))
            return true;
        if (dot < least) {
            least = dot;
            farthest = k;
        }
    }
    const QVector3D end = normal(farthest);
    for (size_t k = 0; k < n; ++k)
        if (k != farthest && Folds(end, normal(k), C))
            return true;
    return false;
}

} // namespace

bool TMeshEdgesList::UpdateAngle(float Angle, const TStopQuery& Stop) {
    if (!FHasMesh)
        return false;
    try {
        const double c = std::cos(double(Angle) * std::numbers::pi / 180);
        TStopPoll poll(Stop);
        for (TMeshEdgeInfo& e : FItems) {
            if (poll.Stop(size_t(e.NormalsCount)))
                return false;
            // A border, or a fold between any two of the edge's triangles.
            e.IsSharp = e.NormalsCount == 1 || AnyPairFolds(FSoup, Normals(e), c);
        }
        return true;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TMeshEdgesList::UpdateAngle:" << CurrentExceptionText();
        return false;
    }
}

// ---------------------------------------------------------------------------------------

namespace {

TRGBA GLColorToRGBA(const TGLColor& C) {
    const auto byte = [](float V) { return uint8_t(std::lround(std::clamp(V, 0.0f, 1.0f) * 255)); };
    return TRGBA{byte(C.R), byte(C.G), byte(C.B), byte(C.A)};
}

} // namespace

TGLFreeFormSharpEdges::TGLFreeFormSharpEdges(const QString& AName) : TGLFreeForm(AName) {
    FEdgesLines = AddNewChild<TGLLines>(QStringLiteral("EdgesLines"));
    FEdgesLines->SetMode(lmSegments);
    FEdgesLines->SetLineWidth(FEdgesSize);
    FEdgesLines->SetUseNodeColors(true);
    FEdgesLines->SetNodeColor(GLColorToRGBA(FEdgesColor));
    FEdgesLines->SetVisible(FEdgesVisible);
}

TGLFreeFormSharpEdges::~TGLFreeFormSharpEdges() {
    if (FEdgesLines)
        FEdgesLines->DeleteNodes();
}

bool TGLFreeFormSharpEdges::LoadFromFile(const QString& FileName, QString* ErrorText) {
    TGLMeshObject mesh;
    if (!ReadSTLFile(FileName, mesh, ErrorText))
        return false;
    if (mesh.TriangleCount() == 0) {
        if (ErrorText)
            *ErrorText = QStringLiteral("the file holds no triangle");
        return false;
    }
    SetMesh(std::move(mesh));
    return true;
}

void TGLFreeFormSharpEdges::SetMesh(TGLMeshObject Mesh, TSharpEdgeEnds* Found) {
    const TGLSceneUpdateGuard batch(Scene());
    FEdgesList.Clear(); // it reads the arrays about to go
    std::vector<TGLMeshObject> objects;
    objects.push_back(std::move(Mesh));
    SetMeshObjects(std::move(objects));
    FHasFoundEdges = Found != nullptr;
    FFoundEdges = Found ? std::move(*Found) : TSharpEdgeEnds();
    FFoundEdgesVersion = GeometryVersion();
    FEdgesNeedUpdate = true;
    if (FEdgesVisible)
        UpdateEdges();
    else
        FEdgesLines->DeleteNodes();
}

void TGLFreeFormSharpEdges::SetEdgesAlpha(float Value) {
    if (Value == FEdgesColor.A)
        return;
    FEdgesColor.A = Value;
    RecolourEdges();
}

void TGLFreeFormSharpEdges::SetEdgesColor(const TGLColor& Value) {
    if (Value == FEdgesColor)
        return;
    FEdgesColor = Value;
    RecolourEdges();
}

void TGLFreeFormSharpEdges::RecolourEdges() {
    const TRGBA colour = GLColorToRGBA(FEdgesColor);
    const TGLSceneUpdateGuard batch(Scene());
    FEdgesLines->SetNodeColor(colour);
    for (size_t i = 0, n = FEdgesLines->NodeCount(); i < n; ++i)
        FEdgesLines->SetNodeColor(i, colour);
}

void TGLFreeFormSharpEdges::SetEdgesAngle(float Value) {
    if (Value == FEdgesAngle)
        return;
    FEdgesAngle = Value;
    if (FEdgesVisible)
        UpdateEdges();
    else
        FEdgesNeedUpdate = true;
}

int TGLFreeFormSharpEdges::EdgesCount() const {
    return int(FEdgesLines->NodeCount());
}

void TGLFreeFormSharpEdges::SetEdgesSize(float Value) {
    if (Value == FEdgesSize)
        return;
    FEdgesSize = Value;
    FEdgesLines->SetLineWidth(Value);
}

void TGLFreeFormSharpEdges::SetEdgesVisible(bool Value) {
    if (Value != FEdgesVisible) {
        FEdgesVisible = Value;
        if (Value && FEdgesNeedUpdate)
            UpdateEdges();
    }
    FEdgesLines->SetVisible(Value);
}

void TGLFreeFormSharpEdges::UpdateEdges() {
    const TGLSceneUpdateGuard batch(Scene());
    FEdgesLines->DeleteNodes();
    if (!FEdgesVisible)
        return;
    try {
        std::vector<QVector3D> ends;
        if (FHasFoundEdges && FFoundEdges.Angle == FEdgesAngle && FFoundEdgesVersion == GeometryVersion())
            ends = std::move(FFoundEdges.Ends);
        else if (!FindEdgesAgain(ends))
            return;
        FHasFoundEdges = false;
        FFoundEdges = TSharpEdgeEnds();
        for (const QVector3D& end : ends)
            FEdgesLines->AddNode(end);
        FEdgesNeedUpdate = false;
    } catch (...) {
        qCWarning(lcView3D).noquote() << "TGLFreeFormSharpEdges::UpdateEdges:" << CurrentExceptionText();
        FEdgesLines->DeleteNodes();
    }
}

namespace {

// The two ends of every edge marked sharp, in the list's order.
void AppendSharpEdgeEnds(TMeshEdgesList& List, const TGLMeshObject& Mesh, std::vector<QVector3D>& Ends) {
    for (int i = 0; i < List.Count(); ++i) {
        const TMeshEdgeInfo& e = *List.GetItems(i);
        if (!e.IsSharp)
            continue;
        Ends.push_back(Mesh.Corner(size_t(e.EdgeA)));
        Ends.push_back(Mesh.Corner(size_t(e.EdgeB)));
    }
}

} // namespace

bool TGLFreeFormSharpEdges::FindEdgesAgain(std::vector<QVector3D>& Ends) {
    // Edges asked for after the load (shown, or at another angle): the search is kept
    // for the mesh, so a new angle only measures the folds again.
    if (MeshObjects().size() != 1)
        return false;
    const TGLMeshObject& mesh = MeshObjects().front();
    if (!FEdgesList.HasMesh() || FEdgesListVersion != GeometryVersion()) {
        if (!FEdgesList.UpdateList(TMeshSoupView{mesh.Vertices, mesh.FaceNormals, true, mesh.Indices}))
            return false;
        FEdgesListVersion = GeometryVersion();
    }
    if (!FEdgesList.UpdateAngle(FEdgesAngle))
        return false;
    AppendSharpEdgeEnds(FEdgesList, mesh, Ends);
    return true;
}

bool FindSharpEdges(const TGLMeshObject& Mesh, float Angle, std::vector<QVector3D>& Ends,
                    const TStopQuery& Stop) {
    Ends.clear();
    // The list goes with this call: a mesh of millions of triangles has millions of edges,
    // and any change finds them all again.
    TMeshEdgesList list;
    if (!list.UpdateList(TMeshSoupView{Mesh.Vertices, Mesh.FaceNormals, true, Mesh.Indices}, Stop) ||
        !list.UpdateAngle(Angle, Stop))
        return false;
    AppendSharpEdgeEnds(list, Mesh, Ends);
    return true;
}
