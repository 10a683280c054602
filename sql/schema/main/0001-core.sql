-- The job database's core: settings and schema numbers, the scopes (seasons, workspaces,
-- accounts), offers, jobs, paths, sub-samples, detail fields, folders, subjects and images.
-- Every statement may run again: a run cut off part-way completes on the next.
-- Scope columns (SeasonID, WorkspaceID, AccountID, JobID) hold NULL for "any".

CREATE TABLE IF NOT EXISTS Settings (
    KeyName VARCHAR(64) NOT NULL PRIMARY KEY,
    IntegerValue INT NULL,
    TextValue TEXT NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

INSERT INTO Settings (KeyName, IntegerValue) VALUES ('SchemaVersion', 2459917), ('SchemaCompatibility', 2459917)
    ON DUPLICATE KEY UPDATE IntegerValue=VALUES(IntegerValue);

CREATE TABLE IF NOT EXISTS Seasons (
    SeasonID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SeasonKey VARCHAR(8) NULL,
    Code VARCHAR(64) NULL,
    Description VARCHAR(255) NULL,
    IsDefault TINYINT NOT NULL DEFAULT 0,
    IsActive TINYINT NOT NULL DEFAULT 1,
    KEY Seasons_SeasonKey (SeasonKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS Workspaces (
    WorkspaceID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    WorkspaceKey VARCHAR(8) NULL,
    Code VARCHAR(64) NULL,
    Description VARCHAR(255) NULL,
    IsDefault TINYINT NOT NULL DEFAULT 0,
    IsActive TINYINT NOT NULL DEFAULT 1,
    KEY Workspaces_WorkspaceKey (WorkspaceKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS Accounts (
    AccountID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    AccountKey VARCHAR(8) NULL,
    Code VARCHAR(64) NULL,
    Description VARCHAR(255) NULL,
    IsDefault TINYINT NOT NULL DEFAULT 0,
    IsActive TINYINT NOT NULL DEFAULT 1,
    KEY Accounts_AccountKey (AccountKey)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- OfferID refers to Offers, made below; a job keeps its offer id when the offer goes (NULL = none).
CREATE TABLE IF NOT EXISTS Jobs (
    JobID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobKey VARCHAR(8) NULL,
    JobGID VARCHAR(38) NULL,
    Name VARCHAR(255) NOT NULL DEFAULT '',
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    OfferID INT NULL,
    Auxiliary VARCHAR(1024) NULL,
    IsPrePaid SMALLINT NOT NULL DEFAULT 0,
    IsPrimaryImageFirst SMALLINT NOT NULL DEFAULT 0,
    IsActive SMALLINT NOT NULL DEFAULT 1,
    Notes MEDIUMTEXT NULL,
    KEY Jobs_JobKey (JobKey),
    KEY Jobs_JobGID (JobGID),
    KEY Jobs_Name (Name),
    KEY Jobs_OfferID (OfferID),
    CONSTRAINT Jobs_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE SET NULL,
    CONSTRAINT Jobs_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE SET NULL,
    CONSTRAINT Jobs_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A shared offer has a scope; a job's own offer list is one row per job.
CREATE TABLE IF NOT EXISTS Offers (
    OfferID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    OfferKey VARCHAR(8) NULL,
    Code VARCHAR(64) NULL,
    Description VARCHAR(255) NULL,
    Currency VARCHAR(3) NULL,
    IsDefault TINYINT NOT NULL DEFAULT 0,
    IsActive TINYINT NOT NULL DEFAULT 1,
    UNIQUE KEY Offers_JobID (JobID),
    KEY Offers_OfferKey (OfferKey),
    KEY Offers_Scope (SeasonID, WorkspaceID, AccountID),
    CONSTRAINT Offers_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
    CONSTRAINT Offers_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
    CONSTRAINT Offers_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE,
    CONSTRAINT Offers_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Type: 0 auxiliary folders, 1 images, 2 graphics, 3 templates, 4 backgrounds.
CREATE TABLE IF NOT EXISTS Paths (
    PathID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    Type SMALLINT NOT NULL,
    Path VARCHAR(1024) NOT NULL,
    Sequence INT NOT NULL DEFAULT 0,
    Used INT NOT NULL DEFAULT 0,
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    KEY Paths_Type (Type),
    CONSTRAINT Paths_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
    CONSTRAINT Paths_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
    CONSTRAINT Paths_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE,
    CONSTRAINT Paths_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS SubSamples (
    SubSampleID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    Type SMALLINT NOT NULL,
    IsDefault TINYINT NOT NULL DEFAULT 0,
    Description VARCHAR(255) NULL,
    KEY SubSamples_Type (Type)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS SubSampleSizes (
    SubSampleID INT NOT NULL,
    Size INT NOT NULL,
    Quality INT NOT NULL,
    PRIMARY KEY (SubSampleID, Size),
    CONSTRAINT SubSampleSizes_SubSample FOREIGN KEY (SubSampleID) REFERENCES SubSamples (SubSampleID)
        ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- FieldSet: 1 job, 2 folders, 3 subjects, 4 images, 5 families. A database-wide field (no scope)
-- is a column of its level's details table, named after the field.
CREATE TABLE IF NOT EXISTS Fields (
    FieldID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SeasonID INT NULL,
    WorkspaceID INT NULL,
    AccountID INT NULL,
    JobID INT NULL,
    FieldSet SMALLINT NOT NULL,
    Sequence INT NOT NULL DEFAULT 0,
    Name VARCHAR(64) NOT NULL,
    Type INT NOT NULL DEFAULT 0,
    Special INT NOT NULL DEFAULT 0,
    Value TEXT NULL,
    KEY Fields_FieldSet (FieldSet),
    CONSTRAINT Fields_Season FOREIGN KEY (SeasonID) REFERENCES Seasons (SeasonID) ON DELETE CASCADE,
    CONSTRAINT Fields_Workspace FOREIGN KEY (WorkspaceID) REFERENCES Workspaces (WorkspaceID) ON DELETE CASCADE,
    CONSTRAINT Fields_Account FOREIGN KEY (AccountID) REFERENCES Accounts (AccountID) ON DELETE CASCADE,
    CONSTRAINT Fields_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- A folder whose parent goes becomes a top folder; the program removes the folders it deletes.
CREATE TABLE IF NOT EXISTS Folders (
    FolderID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    FolderGID VARCHAR(38) NULL,
    FolderKey VARCHAR(8) NULL,
    ParentID INT NULL,
    Name VARCHAR(255) NOT NULL DEFAULT '',
    ExcludeOnline TINYINT NOT NULL DEFAULT 0,
    KEY Folders_FolderKey (FolderKey),
    KEY Folders_FolderGID (FolderGID),
    CONSTRAINT Folders_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
    CONSTRAINT Folders_Parent FOREIGN KEY (ParentID) REFERENCES Folders (FolderID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- FolderID is the subject's home folder.
CREATE TABLE IF NOT EXISTS Subjects (
    SubjectID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    SubjectGID VARCHAR(38) NULL,
    SubjectKey VARCHAR(8) NULL,
    JobID INT NOT NULL,
    FolderID INT NULL,
    KEY Subjects_SubjectKey (SubjectKey),
    KEY Subjects_SubjectGID (SubjectGID),
    CONSTRAINT Subjects_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE,
    CONSTRAINT Subjects_Folder FOREIGN KEY (FolderID) REFERENCES Folders (FolderID) ON DELETE SET NULL
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per subject; the administrator adds a column per database-wide subject field.
CREATE TABLE IF NOT EXISTS SubjectDetails (
    SubjectID INT NOT NULL PRIMARY KEY,
    CONSTRAINT SubjectDetails_Subject FOREIGN KEY (SubjectID) REFERENCES Subjects (SubjectID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ID is the image's own identification text, which the find dialog searches.
CREATE TABLE IF NOT EXISTS Images (
    ImageID INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    JobID INT NOT NULL,
    ImageGID VARCHAR(38) NULL,
    ImageKey VARCHAR(8) NULL,
    Type SMALLINT NOT NULL DEFAULT -2,
    Number INT NOT NULL DEFAULT 0,
    Path VARCHAR(1024) NULL,
    Filename VARCHAR(255) NULL,
    Name VARCHAR(255) NULL,
    ID VARCHAR(255) NULL,
    Orientation SMALLINT NOT NULL DEFAULT 0,
    FlipVertical TINYINT NOT NULL DEFAULT 0,
    FlipHorizontal TINYINT NOT NULL DEFAULT 0,
    Rotate DOUBLE NOT NULL DEFAULT 0,
    TrimX DOUBLE NOT NULL DEFAULT 0,
    TrimY DOUBLE NOT NULL DEFAULT 0,
    Scale DOUBLE NOT NULL DEFAULT 0,
    CropX DOUBLE NOT NULL DEFAULT 0,
    CropY DOUBLE NOT NULL DEFAULT 0,
    SharpenOn TINYINT NOT NULL DEFAULT 0,
    SharpenKernel INT NOT NULL DEFAULT 0,
    SharpenStrength DOUBLE NOT NULL DEFAULT 0,
    CcRed INT NOT NULL DEFAULT 0,
    CcGreen INT NOT NULL DEFAULT 0,
    CcBlue INT NOT NULL DEFAULT 0,
    CcIntensity INT NOT NULL DEFAULT 0,
    CcContrast INT NOT NULL DEFAULT 0,
    CcSaturation INT NOT NULL DEFAULT 0,
    IsOff TINYINT NOT NULL DEFAULT 0,
    IsTagged TINYINT NOT NULL DEFAULT 0,
    IsDuplicate TINYINT NOT NULL DEFAULT 0,
    IsInLab TINYINT NOT NULL DEFAULT 0,
    Preference INT NOT NULL DEFAULT 0,
    MaskOn TINYINT NOT NULL DEFAULT 0,
    MaskID INT NULL,
    BackgroundOn TINYINT NOT NULL DEFAULT 0,
    BackgroundID INT NULL,
    KEY Images_ImageKey (ImageKey),
    KEY Images_ImageGID (ImageGID),
    KEY Images_Name (Name),
    KEY Images_ID (ID),
    CONSTRAINT Images_Job FOREIGN KEY (JobID) REFERENCES Jobs (JobID) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
