<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>TCaptionSample</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="316"/>
        <source>(no caption)</source>
        <translation>(pas de légende)</translation>
    </message>
</context>
<context>
    <name>TEffectGrid</name>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="185"/>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <location filename="../src/maker/EffectGrid.cpp" line="186"/>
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
        <location filename="../src/maker/MakerWindow.cpp" line="97"/>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="98"/>
        <source>Transitions</source>
        <translation>Transitions</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="99"/>
        <source>Show</source>
        <translation>Diaporama</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="100"/>
        <source>Caption</source>
        <translation>Légende</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="101"/>
        <source>Music</source>
        <translation>Musique</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="102"/>
        <source>Exit</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="103"/>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="107"/>
        <source>Full screen</source>
        <translation>Plein écran</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="109"/>
        <source>Install as screen saver</source>
        <translation>Installer comme économiseur d’écran</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="111"/>
        <source>Use as my screen saver</source>
        <translation>Utiliser comme mon économiseur d’écran</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="113"/>
        <source>Starts the show whenever the session is idle for the delay, on any desktop (imagesaver-idle).</source>
        <translation>Lance le diaporama dès que la session reste inactive pendant ce délai, sur tout bureau (imagesaver-idle).</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="119"/>
        <source>after </source>
        <translation>après </translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="120"/>
        <source> min idle</source>
        <translation> min d’inactivité</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="121"/>
        <source>Idle time before the show, in minutes</source>
        <translation>Inactivité avant le diaporama, en minutes</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="126"/>
        <source>Copy pictures and music into the saver folder</source>
        <translation>Copier les images et la musique dans le dossier de l’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="130"/>
        <source>Portable: copy the program into a new saver folder</source>
        <translation>Portable : copier le programme dans un nouveau dossier d’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="132"/>
        <source>For a machine without imagesaver. Otherwise the saver links to the installed program, and upgrades reach it.</source>
        <translation>Pour une machine sans imagesaver. Sinon l’économiseur renvoie au programme installé, et les mises à jour l’atteignent.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="139"/>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="143"/>
        <source>&amp;Messages</source>
        <translation>&amp;Messages</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="146"/>
        <source>Clear</source>
        <translation>Effacer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="186"/>
        <source>Saving: %v of %m files</source>
        <translation>Enregistrement : %v fichiers sur %m</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="187"/>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="189"/>
        <source>Stop saving and leave the saver folder as it was</source>
        <translation>Arrêter l’enregistrement et laisser le dossier de l’économiseur tel qu’il était</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="216"/>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="217"/>
        <source>&amp;New</source>
        <translation>&amp;Nouveau</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="218"/>
        <source>&amp;Open saver...</source>
        <translation>&amp;Ouvrir un économiseur…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="220"/>
        <source>Open saver &amp;folder...</source>
        <translation>Ouvrir un &amp;dossier d’économiseur…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="222"/>
        <source>Recent savers</source>
        <translation>Économiseurs récents</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="225"/>
        <source>&amp;Save</source>
        <translation>&amp;Enregistrer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="226"/>
        <source>Save &amp;As...</source>
        <translation>Enregistrer &amp;sous…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="230"/>
        <source>&amp;Quit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="232"/>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="233"/>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="236"/>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="243"/>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="245"/>
        <source>&amp;Help for this page</source>
        <translation>&amp;Aide sur cette page</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="248"/>
        <source>&amp;About imagesaver-maker</source>
        <translation>À &amp;propos d’imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="249"/>
        <source>About imagesaver-maker</source>
        <translation>À propos d’imagesaver-maker</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="250"/>
        <source>imagesaver-maker %1: makes and edits imagesaver screen savers.</source>
        <translation>imagesaver-maker %1 : crée et modifie des économiseurs d’écran imagesaver.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="263"/>
        <source>New saver</source>
        <translation>Nouvel économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="264"/>
        <source>Reading...</source>
        <translation>Lecture…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="265"/>
        <source>Saving %1...</source>
        <translation>Enregistrement de %1…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="266"/>
        <source> (read-only)</source>
        <translation> (lecture seule)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="284"/>
        <source>Open a saver</source>
        <translation>Ouvrir un économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="285"/>
        <location filename="../src/maker/MakerWindow.cpp" line="405"/>
        <source>Saver settings (*.002)</source>
        <translation>Réglages d’économiseur (*.002)</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="291"/>
        <source>Open a saver folder</source>
        <translation>Ouvrir un dossier d’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="303"/>
        <location filename="../src/maker/MakerWindow.cpp" line="321"/>
        <source>Open saver</source>
        <translation>Ouvrir un économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="303"/>
        <source>%1 holds several savers. Open which?</source>
        <translation>%1 contient plusieurs économiseurs. Lequel ouvrir ?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="328"/>
        <source>Opened %1</source>
        <translation>%1 ouvert</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="329"/>
        <source>Opened %1: %2</source>
        <translation>%1 ouvert : %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="344"/>
        <location filename="../src/maker/MakerWindow.cpp" line="390"/>
        <source>Save saver</source>
        <translation>Enregistrer l’économiseur</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="345"/>
        <source>%1 holds no settings. Replace it with this saver&apos;s settings?</source>
        <translation>%1 ne contient pas de réglages. Le remplacer par les réglages de cet économiseur ?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="394"/>
        <source>Saved %1</source>
        <translation>%1 enregistré</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="404"/>
        <source>Save saver as</source>
        <translation>Enregistrer l’économiseur sous</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="419"/>
        <source>Unsaved changes</source>
        <translation>Modifications non enregistrées</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="419"/>
        <source>The saver has changes that are not saved. Save them?</source>
        <translation>L’économiseur a des modifications non enregistrées. Les enregistrer ?</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="446"/>
        <source>Cannot start %1</source>
        <translation>Impossible de lancer %1</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="451"/>
        <source>Installing %1 as a screen saver...</source>
        <translation>Installation de %1 comme économiseur d’écran…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="453"/>
        <source>Installed: choose it in xscreensaver-settings.</source>
        <translation>Installé : choisissez-le dans xscreensaver-settings.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="460"/>
        <source>Making %1 the screen saver after %2 idle...</source>
        <translation>%1 devient l’économiseur d’écran après %2 d’inactivité…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="462"/>
        <source>Done: it starts whenever the session is idle for %1.</source>
        <translation>Fait : il démarre dès que la session reste inactive pendant %1.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerWindow.cpp" line="494"/>
        <source>(none)</source>
        <translation>(aucun)</translation>
    </message>
</context>
<context>
    <name>TMediaListModel</name>
    <message numerus="yes">
        <location filename="../src/maker/MediaListModel.cpp" line="132"/>
        <source>%1 (%n pictures)</source>
        <translation>
            <numerusform>%1 (%n image)</numerusform>
            <numerusform>%1 (%n images)</numerusform>
        </translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="137"/>
        <source>%1 (not found)</source>
        <translation>%1 (introuvable)</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="237"/>
        <source>Not added: %1: %2</source>
        <translation>Non ajouté : %1 : %2</translation>
    </message>
    <message>
        <location filename="../src/maker/MediaListModel.cpp" line="245"/>
        <source>ExtraFormats is on now: the saver shows PNG, WebP, TIFF, HEIC and AVIF pictures.</source>
        <translation>ExtraFormats est activé : l’économiseur affiche les images PNG, WebP, TIFF, HEIC et AVIF.</translation>
    </message>
</context>
<context>
    <name>TMusicPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="201"/>
        <source>Music</source>
        <translation>Musique</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="206"/>
        <source>Add music...</source>
        <translation>Ajouter de la musique…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="207"/>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="208"/>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="209"/>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="212"/>
        <source>Add music</source>
        <translation>Ajouter de la musique</translation>
    </message>
</context>
<context>
    <name>TPicturesPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="107"/>
        <source>Pictures</source>
        <translation>Images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="120"/>
        <source>Add pictures...</source>
        <translation>Ajouter des images…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="121"/>
        <source>Add folder...</source>
        <translation>Ajouter un dossier…</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="122"/>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="143"/>
        <source>No pictures yet.
Add them with &quot;Add pictures...&quot; or &quot;Add folder...&quot;, or drop files and folders here.</source>
        <translation>Pas encore d’images.
Ajoutez-les avec « Ajouter des images… » ou « Ajouter un dossier… », ou déposez ici fichiers et dossiers.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="170"/>
        <source>Add pictures</source>
        <translation>Ajouter des images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="176"/>
        <source>Add a folder of pictures</source>
        <translation>Ajouter un dossier d’images</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="181"/>
        <source>Include subfolders</source>
        <translation>Inclure les sous-dossiers</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="183"/>
        <source>Show the pictures of its subfolders too, folder by folder in name order (for every folder of this saver)</source>
        <translation>Montrer aussi les images de ses sous-dossiers, dossier par dossier dans l’ordre des noms (pour chaque dossier de cet économiseur)</translation>
    </message>
</context>
<context>
    <name>TTransitionsPage</name>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="250"/>
        <source>All</source>
        <translation>Tous</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="251"/>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="256"/>
        <source>No effect is chosen: the pictures then change without a transition.</source>
        <translation>Aucun effet choisi : les images changent alors sans transition.</translation>
    </message>
    <message>
        <location filename="../src/maker/MakerPages.cpp" line="270"/>
        <source>Effects</source>
        <translation>Effets</translation>
    </message>
</context>
</TS>
