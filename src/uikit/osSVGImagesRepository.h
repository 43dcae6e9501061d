#pragma once
// The shared SVG icon collections (icons by name) and the two functions that read and load
// them. Icons are flat SVG texts; the touch controls render and recolour them.

#include <QString>
#include <QStringList>
#include <vector>

// An ordered list of (name, SVG text). Names are looked up without regard to letter case;
// the first icon of a name wins.
class TSVGIconImageCollection {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    // Index of the first icon of that name (letter case ignored); -1 when missing.
    int IndexOf(const QString& Name) const;
    QString Name(int Index) const;
    QString SVGText(int Index) const;
    void SetSVGText(int Index, const QString& Text);
    // Appends an icon (a name already present is added again; IndexOf finds the first).
    void Add(const QString& Name, const QString& SVGText);
    void Clear() { FItems.clear(); }
    // Adds every "*.svg" of a folder (a Qt resource folder too) in name order; answers how
    // many were added.
    int AddFolder(const QString& Folder);

private:
    struct TItem {
        QString Name;
        QString SVGText;
    };
    std::vector<TItem> FItems;
};

// The application's icon collections, created after the application object and before the
// main form, freed before the application object.
class TSVGImagesRepository {
public:
    // Fills SVGImages from ":/icons" and SVGFlagsImages from ":/flags"; installs itself as
    // the global repository until it is destroyed.
    TSVGImagesRepository();
    ~TSVGImagesRepository();
    TSVGImagesRepository(const TSVGImagesRepository&) = delete;
    TSVGImagesRepository& operator=(const TSVGImagesRepository&) = delete;

    TSVGIconImageCollection SVGImages;
    TSVGIconImageCollection SVGFlagsImages;
};

// The global repository; nullptr before it is created and after it is freed.
TSVGImagesRepository* SVGImagesRepository();
// Its icon collection; nullptr without a repository.
TSVGIconImageCollection* SharedSVGImages();

// The SVG text of the first shared icon of that name (letter case ignored); empty when there
// is none or there is no repository.
QString GetSVGTextByName(const QString& Name);
// For each existing file: its name without folder and extension names the icon; an icon of
// that name (letter case ignored) gets the file's text when it is not empty (a read error
// keeps the icon); the other files are added as new icons after the walk.
void LoadSVGFiles(const QStringList& FileNames);
// The same on a given collection (the shared one is used by the function above).
void LoadSVGFiles(TSVGIconImageCollection& Collection, const QStringList& FileNames);
