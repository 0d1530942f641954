<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>TCaptionSample</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="260"/>
        <source>(no caption)</source>
        <translation>(pas de légende)</translation>
    </message>
</context>
<context>
    <name>TEffectGrid</name>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="143"/>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="144"/>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
</context>
<context>
    <name>THelpWindow</name>
    <message>
        <location filename="../src/maker/MakerHelp.cpp" line="28"/>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerHelp.cpp" line="38"/>
        <source>Help: %1</source>
        <translation>Aide : %1</translation>
    </message>
</context>
<context>
    <name>TMakerWindow</name>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="71"/>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="72"/>
        <source>Transitions</source>
        <translation>Transitions</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="73"/>
        <source>Show</source>
        <translation>Diaporama</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="74"/>
        <source>Caption</source>
        <translation>Légende</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="75"/>
        <source>Music</source>
        <translation>Musique</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="76"/>
        <source>Exit</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="77"/>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="81"/>
        <source>Full screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="83"/>
        <source>Install as screen saver</source>
        <translation>Installer comme économiseur d’écran</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="85"/>
        <source>Copy pictures and music into the saver folder</source>
        <translation>Copier les images et la musique dans le dossier de l’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="89"/>
        <source>Portable: copy the program into a new saver folder</source>
        <translation>Portable : copier le programme dans un nouveau dossier d’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="91"/>
        <source>For a machine without imagesaver. Otherwise the saver links to the installed program, and upgrades reach it.</source>
        <translation>Pour une machine sans imagesaver. Sinon l’économiseur renvoie au programme installé, et les mises à jour l’atteignent.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="98"/>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="138"/>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="139"/>
        <source>&amp;New</source>
        <translation>&amp;Nouveau</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="140"/>
        <source>&amp;Open saver...</source>
        <translation>&amp;Ouvrir un économiseur…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="142"/>
        <source>Open saver &amp;folder...</source>
        <translation>Ouvrir un &amp;dossier d’économiseur…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="144"/>
        <source>Recent savers</source>
        <translation>Économiseurs récents</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="147"/>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="148"/>
        <source>Save &amp;As...</source>
        <translation>Enregistrer &amp;sous…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="152"/>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="154"/>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="155"/>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="158"/>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="165"/>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="167"/>
        <source>&amp;Help for this page</source>
        <translation>&amp;Aide sur cette page</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="170"/>
        <source>&amp;About imagesaver-maker</source>
        <translation>À &amp;propos d’imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="171"/>
        <source>About imagesaver-maker</source>
        <translation>À propos d’imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="172"/>
        <source>imagesaver-maker %1: makes and edits imagesaver screen savers.</source>
        <translation>imagesaver-maker %1 : crée et modifie des économiseurs d’écran imagesaver.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="185"/>
        <source>New saver</source>
        <translation>Nouvel économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="186"/>
        <source>Reading...</source>
        <translation>Lecture…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="187"/>
        <source> (read-only)</source>
        <translation> (lecture seule)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="203"/>
        <source>Open a saver</source>
        <translation>Ouvrir un économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="204"/>
        <location filename="../src/maker/MakerWindow.cpp" line="288"/>
        <source>Saver settings (*.002)</source>
        <translation>Réglages d’économiseur (*.002)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="210"/>
        <source>Open a saver folder</source>
        <translation>Ouvrir un dossier d’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="222"/>
        <location filename="../src/maker/MakerWindow.cpp" line="240"/>
        <source>Open saver</source>
        <translation>Ouvrir un économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="222"/>
        <source>%1 holds several savers. Open which?</source>
        <translation>%1 contient plusieurs économiseurs. Lequel ouvrir ?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="245"/>
        <source>Opened %1</source>
        <translation>%1 ouvert</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="246"/>
        <source>Opened %1: %2</source>
        <translation>%1 ouvert : %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="261"/>
        <location filename="../src/maker/MakerWindow.cpp" line="273"/>
        <source>Save saver</source>
        <translation>Enregistrer l’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="262"/>
        <source>%1 holds no settings. Replace it with this saver&apos;s settings?</source>
        <translation>%1 ne contient pas de réglages. Le remplacer par les réglages de cet économiseur ?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="277"/>
        <source>Saved %1</source>
        <translation>%1 enregistré</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="287"/>
        <source>Save saver as</source>
        <translation>Enregistrer l’économiseur sous</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="298"/>
        <source>Unsaved changes</source>
        <translation>Modifications non enregistrées</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="298"/>
        <source>The saver has changes that are not saved. Save them?</source>
        <translation>L’économiseur a des modifications non enregistrées. Les enregistrer ?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="319"/>
        <source>Cannot start %1</source>
        <translation>Impossible de lancer %1</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="324"/>
        <source>Installing %1 as a screen saver...</source>
        <translation>Installation de %1 comme économiseur d’écran…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="326"/>
        <source>Installed: choose it in xscreensaver-settings.</source>
        <translation>Installé : choisissez-le dans xscreensaver-settings.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="348"/>
        <source>(none)</source>
        <translation>(aucun)</translation>
    </message>
</context>
<context>
    <name>TMediaListModel</name>
    <message numerus="yes">
        <location filename="../src/maker/MediaListModel.cpp" line="130"/>
        <source>%1 (%n pictures)</source>
        <translation>
            <numerusform>%1 (%n image)</numerusform>
            <numerusform>%1 (%n images)</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="135"/>
        <source>%1 (not found)</source>
        <translation>%1 (introuvable)</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="231"/>
        <source>Not added: %1: %2</source>
        <translation>Non ajouté : %1 : %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="239"/>
        <source>ExtraFormats is on now: the saver shows PNG, WebP and TIFF pictures.</source>
        <translation>ExtraFormats est activé : l’économiseur montre les images PNG, WebP et TIFF.</translation>
    </message>
</context>
<context>
    <name>TMusicPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="145"/>
        <source>Music</source>
        <translation>Musique</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="150"/>
        <source>Add music...</source>
        <translation>Ajouter de la musique…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="151"/>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="152"/>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="153"/>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="156"/>
        <source>Add music</source>
        <translation>Ajouter de la musique</translation>
    </message>
</context>
<context>
    <name>TPicturesPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="80"/>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="92"/>
        <source>Add pictures...</source>
        <translation>Ajouter des images…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="93"/>
        <source>Add folder...</source>
        <translation>Ajouter un dossier…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="94"/>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="114"/>
        <source>Add pictures</source>
        <translation>Ajouter des images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="120"/>
        <source>Add a folder of pictures</source>
        <translation>Ajouter un dossier d’images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="125"/>
        <source>Include subfolders</source>
        <translation>Inclure les sous-dossiers</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="127"/>
        <source>Show the pictures of its subfolders too, folder by folder in name order (for every folder of this saver)</source>
        <translation>Montrer aussi les images de ses sous-dossiers, dossier par dossier dans l’ordre des noms (pour chaque dossier de cet économiseur)</translation>
    </message>
</context>
<context>
    <name>TTransitionsPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="194"/>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="195"/>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="200"/>
        <source>No effect is chosen: the pictures then change without a transition.</source>
        <translation>Aucun effet choisi : les images changent alors sans transition.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="215"/>
        <source>Effects</source>
        <translation>Effets</translation>
    </message>
</context>
</TS>
