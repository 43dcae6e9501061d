/*
 * Holds named SVG icon texts in ordered collections and keeps one global repository that loads the
 * built-in icon and flag folders. The repository registers itself in GRepository when built and
 * unregisters when destroyed. SharedSVGImages, GetSVGTextByName and the one-argument LoadSVGFiles
 * all reach the icons through that pointer and do nothing without it. LoadSVGFiles overwrites
 * icons by base file name and appends files whose names are new.
 */
#include "osSVGImagesRepository.h"

#include "osSysUtils.h"
#include "osUIKitLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
TSVGImagesRepository* GRepository = nullptr;
}

int TSVGIconImageCollection::IndexOf(const QString& Name) const {
    // Linear, case-insensitive scan; the first match wins, so a later duplicate name is never
    // found.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name.compare(Name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString TSVGIconImageCollection::Name(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[Index].Name : QString();
}

QString TSVGIconImageCollection::SVGText(int Index) const {
    return Index >= 0 && Index < Count() ? FItems[Index].SVGText : QString();
}

void TSVGIconImageCollection::SetSVGText(int Index, const QString& Text) {
    if (Index >= 0 && Index < Count())
        FItems[Index].SVGText = Text;
}

void TSVGIconImageCollection::Add(const QString& Name, const QString& SVGText) {
    FItems.push_back({Name, SVGText});
}

int TSVGIconImageCollection::AddFolder(const QString& Folder) {
    const QDir dir(Folder);
    int added = 0;
    // Entries come sorted by name. The icon name is the file name without its last extension:
    // "arrow.left.svg" becomes "arrow.left".
    for (const QString& entry : dir.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(entry));
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcUIKit).noquote()
                << "TSVGIconImageCollection::AddFolder: cannot read" << file.fileName();
            continue;
        }
        Add(QFileInfo(entry).completeBaseName(), QString::fromUtf8(file.readAll()));
        ++added;
    }
    return added;
}

TSVGImagesRepository::TSVGImagesRepository() {
    SVGImages.AddFolder(QStringLiteral(":/icons"));
    SVGFlagsImages.AddFolder(QStringLiteral(":/flags"));
    GRepository = this;
}

TSVGImagesRepository::~TSVGImagesRepository() {
    // Clears the global only if it still points here, so a newer repository stays registered.
    if (GRepository == this)
        GRepository = nullptr;
}

TSVGImagesRepository* SVGImagesRepository() {
    return GRepository;
}

TSVGIconImageCollection* SharedSVGImages() {
    return GRepository ? &GRepository->SVGImages : nullptr;
}

QString GetSVGTextByName(const QString& Name) {
    const TSVGIconImageCollection* images = SharedSVGImages();
    return images ? images->SVGText(images->IndexOf(Name)) : QString();
}

void LoadSVGFiles(TSVGIconImageCollection& Collection, const QStringList& FileNames) {
    try {
        QStringList newFiles;
        for (const QString& fileName : FileNames) {
            if (!QFileInfo::exists(fileName))
                continue;
            // New names are only collected here and added after the walk. Two new files with the
            // same base name are both appended, and IndexOf then finds the first.
            const int index = Collection.IndexOf(QFileInfo(fileName).completeBaseName());
            if (index < 0) {
                newFiles << fileName;
                continue;
            }
            try {
                const QString text = LoadFileAsASCIIText(fileName);
                // An empty read leaves the existing icon unchanged.
                if (!text.isEmpty())
                    Collection.SetSVGText(index, text);
            } catch (...) {
                // An unreadable file keeps the icon as it was.
                qCWarning(lcUIKit).noquote() << "LoadSVGFiles:" << CurrentExceptionText();
            }
        }
        // A throw while adding a new file jumps to the outer handler, so the files after it are
        // not added. Files added before it remain.
        for (const QString& fileName : newFiles)
            Collection.Add(QFileInfo(fileName).completeBaseName(), LoadFileAsASCIIText(fileName));
    } catch (...) {
        qCWarning(lcUIKit).noquote() << "LoadSVGFiles:" << CurrentExceptionText();
    }
}

void LoadSVGFiles(const QStringList& FileNames) {
    if (TSVGIconImageCollection* images = SharedSVGImages())
        LoadSVGFiles(*images, FileNames);
}
